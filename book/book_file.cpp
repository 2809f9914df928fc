// Loading and saving ".obk" book files, with the messages of the graphical mode
// and the "info string" lines of the protocols.
#include "book/book_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "chess/program_directory.h"
#include "common/run_mode.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"
#include "platform/file_write.h"

namespace {

void printInfoLine(const std::string& text) {
    std::printf("info string %s\n", text.c_str());
    std::fflush(stdout);
}

uint64_t readKey(const unsigned char* bytes) {
    uint64_t key = 0;
    for (int i = 7; i >= 0; i--) key = key << 8 | bytes[i];
    return key;
}

int16_t readValue(const unsigned char* bytes) { return int16_t(uint16_t(bytes[8] | bytes[9] << 8)); }

void encodeRecord(unsigned char* bytes, uint64_t key, int16_t value) {
    for (int i = 0; i < 8; i++) bytes[i] = uint8_t(key >> (8 * i));
    bytes[8] = uint8_t(uint16_t(value));
    bytes[9] = uint8_t(uint16_t(value) >> 8);
}

float moverScorePercent(const BookEntry& entry) {
    int games = entry.wins + entry.draws + entry.losses;
    if (games == 0) return 0.0f;
    return (float(entry.wins) + float(entry.draws) * 0.5f) * 100.0f / float(games);
}

bool passesFilter(const BookEntry& entry, int minGames, float minPercent) {
    if (!entry.isStatistics()) return true;
    int games = entry.wins + entry.draws + entry.losses;
    return games >= minGames && moverScorePercent(entry) >= minPercent;
}

// The message of a load, followed by what was wrong with a file that is there
// but could not be read whole: one status message, so that neither hides the other.
void postLoadMessage(const std::string& message, const std::string& problem) {
    postStatusMessage(problem.empty() ? message : message + "\n" + problem);
}

void printProblemLine(const std::string& problem) {
    if (!problem.empty()) printInfoLine(problem);
}

// Until the interface has its message box, the graphical mode shows the
// failure as the status message; the protocol modes never wait for a person.
void reportLoadFailure(const std::string& path, const std::string& problem) {
    postLoadMessage("Error Loading Opening Book.\n" + path, problem);
    printInfoLine("Error Loading Book : " + path);
    printProblemLine(problem);
}

// After the records were read: a read that failed, or bytes left over that do
// not make a whole record (they are not loaded).
std::string readProblem(const std::string& path, std::FILE* file, uint64_t size) {
    if (std::ferror(file)) return platform::unreadableFileText(path, errno);
    if (size % BookRecordSize == 0) return {};
    return platform::damagedFileText(path, std::to_string(size % BookRecordSize) + " bytes after the last whole record");
}

void reportSaveFailure(const std::string& path) {
    if (runMode == Gui) postStatusMessage("Error Saving Book : " + path);
    else printInfoLine("Error Saving Book : " + path);
}

// Every entry in file order: each bucket's first entry, then its chain.
template <class Visit>
void forEachBookEntry(OpeningBook& book, Visit visit) {
    for (int b = 0; b < BookBucketCount; b++) {
        if (book.buckets[b].isEmpty()) continue;
        for (BookEntry* e = &book.buckets[b]; e; e = e->next) visit(*e);
    }
}

}  // namespace

std::string bookFilePath(const std::string& fileName) {
    if (platform::filePath(fileName).is_absolute()) return fileName;
    return programDirectory() + "/" + fileName;
}

bool isLoadableBookValue(int16_t value) { return value != NoScore && value < StatisticsValue; }

bool loadBook(const std::string& fileName) {
    if (!openingBook) createOpeningBook();
    std::string path = bookFilePath(fileName);
    platform::DataFileCheck check;
    platform::DataFile file(platform::openDataFile(path, check));
    openingBook->loadProblem = check.problem;
    // Something other than a file in the book's place is a book that loads nothing.
    if (!file && check.state != platform::DataFileState::NotRegular) {
        reportLoadFailure(path, check.problem);
        return false;
    }
    // A truncated last record is left out, and a file that grows while it is
    // read is read only as far as it was long when it opened.
    int loaded = 0, refused = 0;
    unsigned char record[BookRecordSize];
    uint64_t records = file ? check.size / BookRecordSize : 0;
    for (uint64_t r = 0; r < records && std::fread(record, 1, BookRecordSize, file.get()) == BookRecordSize; r++) {
        int16_t value = readValue(record);
        if (!isLoadableBookValue(value)) continue;
        if (addBookEntry(*openingBook, readKey(record), value, FromFileMover, true)) loaded++;
        else refused++;
    }
    if (file && check.problem.empty()) openingBook->loadProblem = readProblem(path, file.get(), check.size);
    // The graphical mode has shown "Book Full!"; an interface must hear it too.
    if (refused > 0) printInfoLine("Book Full! " + std::to_string(refused) + " positions not loaded.");
    postLoadMessage(std::to_string(loaded) + " Positions Loaded", openingBook->loadProblem);
    printInfoLine(std::to_string(loaded) + " opening positions loaded.");
    printProblemLine(openingBook->loadProblem);
    return true;
}

bool writeBookRecord(std::FILE* file, const BookEntry& entry, int minGames, float minPercent) {
    if (!passesFilter(entry, minGames, minPercent)) return false;
    unsigned char record[BookRecordSize];
    encodeRecord(record, entry.key, entry.isStatistics() ? 0 : entry.value);
    return std::fwrite(record, 1, BookRecordSize, file) == BookRecordSize;
}

int countSavedRecords(OpeningBook& book, int minGames, float whiteMinPercent, float blackMinPercent) {
    int count = 0;
    forEachBookEntry(book, [&](BookEntry& e) {
        count += passesFilter(e, minGames, e.mover == White ? whiteMinPercent : blackMinPercent);
    });
    return count;
}

// Written beside the old file and renamed, the old file stays whole when the
// disk fills or the path cannot be written.
bool saveBook(OpeningBook& book, const std::string& path, int minGames, float whiteMinPercent,
              float blackMinPercent, std::string* error, const std::atomic<bool>* stop) {
    platform::FileWrite file(path, platform::WriteKind::Replace, platform::WriteContent::Binary);
    if (!file.isOpen()) {
        if (error) *error = file.error();
        reportSaveFailure(path);
        return false;
    }
    int written = 0;
    bool failed = false;
    std::vector<BookEntry*> writtenStatistics;
    auto stopped = [stop] { return stop && stop->load(); };
    forEachBookEntry(book, [&](BookEntry& e) {
        if (failed || stopped()) return;
        float minPercent = e.mover == White ? whiteMinPercent : blackMinPercent;
        if (!passesFilter(e, minGames, minPercent)) return;
        if (!writeBookRecord(file.stream(), e, minGames, minPercent)) {
            file.fail();
            failed = true;
            return;
        }
        written++;
        if (e.isStatistics()) writtenStatistics.push_back(&e);
    });
    if (!failed && stopped()) {
        if (error) *error = "stopped before it was written";
        return false;  // the write is undone with the file
    }
    if (failed || !file.commit()) {
        if (error) *error = file.error();
        reportSaveFailure(path);
        return false;
    }
    // Only now that the file holds them do the written statistics become plain
    // entries in the table too.
    for (BookEntry* e : writtenStatistics) e->value = 0;
    postStatusMessage(std::to_string(written) + " Positions Saved");
    return true;
}
