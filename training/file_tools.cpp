// File tools and batch runs of the workbench.
#include "training/file_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "chess/pgn.h"
#include "chess/program_directory.h"
#include "chess/text_lines.h"
#include "platform/command_script.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"
#include "platform/platform.h"
#include "training/stop_request.h"

bool fileExists(const std::string& path) { return platform::pathExists(path); }

// Only a regular file counts, looked at without an open that could wait: a
// FIFO in an input's place would hold the workbench until something writes to
// it, and inputs are read more than once (counted, then read). An empty file
// is readable; it holds nothing.
bool isReadableFile(const std::string& path) {
    platform::DataFileCheck check = platform::checkDataFile(path);
    return check.state == platform::DataFileState::Readable ||
           (check.state == platform::DataFileState::Unreadable && check.errorCode == 0);
}

bool isFileNewer(const std::string& path, const std::string& other) {
    int64_t pathTime = 0, otherTime = 0;
    if (!platform::lastWriteTime(path, pathTime)) return false;
    if (!platform::lastWriteTime(other, otherTime)) return true;
    return pathTime > otherTime;
}

void copyFileIfExists(const std::string& from, const std::string& to) {
    if (fileExists(from)) platform::copyFileReplacing(from, to);
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    stamp.exists = platform::pathExists(path) && platform::lastWriteTime(path, stamp.time);
    return stamp;
}

int32_t concatenateFiles(const std::vector<std::string>& inputs, const std::string& output) {
    std::FILE* out = platform::openFile(output, "a");
    if (!out) return 0;
    int32_t appended = 0;
    std::vector<char> buffer(1 << 16);
    for (const std::string& input : inputs) {
        std::FILE* in = platform::openFile(input, "r");
        if (!in) continue;
        size_t read;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, read, out);
        bool readFailed = std::ferror(in) != 0;
        std::fclose(in);
        std::fflush(out);
        // A part that did not reach the output whole stays, and so do the
        // later ones: the output's order is the inputs' order.
        if (readFailed || std::ferror(out)) break;
        platform::removeFile(input);
        appended++;
    }
    std::fclose(out);
    return appended;
}

namespace {

// The beginning of a line, long enough for a tag's name and the quote after it.
struct LinePrefix {
    char text[256] = {};
    size_t length = 0;
    void add(char c) {
        if (length + 1 < sizeof text) text[length++] = c;
    }
};

// "[Result" found across any boundary of the blocks read; '[' opens the
// pattern only at its start, so a mismatch restarts at '[' or at nothing.
struct ResultTagMatcher {
    static constexpr const char* Pattern = "[Result";
    static constexpr size_t Length = 7;
    size_t matched = 0;
    bool add(char c) {
        matched = c == Pattern[matched] ? matched + 1 : (c == '[' ? 1 : 0);
        if (matched < Length) return false;
        matched = 0;
        return true;
    }
};

void countLineStart(TextFileCounts& counts, const LinePrefix& line, bool& inTags) {
    bool tag = isPgnTagLine(line.text);
    if (tag && !inTags) counts.tagSections++;
    inTags = tag || (inTags && line.text[0] == '[');
    if (std::strncmp(line.text, "[FEN ", 5) == 0) counts.fenTags++;
}

}  // namespace

// Read in pieces with the one text line reader: a line of any length, or with
// a zero byte in it, is still one line, and every line end counts.
TextFileCounts countTextFile(const std::string& path, const std::atomic<bool>* stop) {
    TextFileCounts counts;
    std::FILE* file = platform::openFile(path, "r");
    if (!file) return counts;
    counts.opened = true;
    std::vector<char> piece(1 << 16);
    TextReadPlace place;
    LinePrefix line;
    ResultTagMatcher result;
    bool inTags = false, lineOpen = false;
    size_t read;
    while (!stopRaised(stop) && (read = readLinePiece(file, place, piece.data(), piece.size())) > 0) {
        for (size_t i = 0; i < read; i++) {
            char c = piece[i];
            if (result.add(c)) counts.resultTags++;
            if (c != '\n') {
                line.add(c);
                lineOpen = true;
                continue;
            }
            countLineStart(counts, line, inTags);
            counts.lines++;
            line = LinePrefix();
            lineOpen = false;
        }
    }
    if (lineOpen) {
        countLineStart(counts, line, inTags);
        counts.lines++;
    }
    std::fclose(file);
    return counts;
}

int64_t countPgnGames(const std::string& path, const std::atomic<bool>* stop) {
    std::FILE* file = platform::openFile(path, "r");
    if (!file) return 0;
    PgnGameReader reader;
    reader.file = file;
    PgnHeader header;
    int64_t games = 0;
    while (!stopRaised(stop) && readNextPgnGame(reader, header, nullptr, 0)) games++;
    std::fclose(file);
    return games;
}

std::string batchFilePath() {
    return programDirectory() + "/Training/" + platform::commandScriptName();
}

namespace {

constexpr size_t ErrorTailLines = 10;
constexpr std::streamoff ErrorTailBytes = 8192;

std::string batchErrorPath() { return programDirectory() + "/Training/autoCommand.err"; }

// The last non-blank lines of a file; a carriage return ends a line too, as
// progress output redraws its line with it.
std::vector<std::string> lastLines(const std::string& path, size_t count) {
    std::ifstream in(platform::filePath(path), std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::streamoff start = size > ErrorTailBytes ? size - ErrorTailBytes : 0;
    in.seekg(start);
    std::string text(size_t(size - start), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    std::vector<std::string> lines;
    size_t begin = 0;
    // A line cut by the start of the read is not shown.
    if (start > 0) begin = std::min(text.size(), text.find_first_of("\r\n") + 1);
    while (begin < text.size()) {
        size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
        std::string line = text.substr(begin, end - begin);
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
        begin = end + 1;
    }
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - std::ptrdiff_t(count));
    return lines;
}

}  // namespace

BatchRun runBatchCommand(const std::string& command, const std::string& directory,
                         const std::atomic<bool>* stop) {
    BatchRun run;
    std::string why = directory.empty() ? std::string() : platform::unquotableReason(directory);
    if (!why.empty()) {
        run.problem = "the folder \"" + directory + "\" cannot stand in a command: " + why;
        return run;
    }
    std::string path = batchFilePath();
    std::error_code ignored;
    std::filesystem::create_directories(platform::filePath(programDirectory() + "/Training"), ignored);
    {
        std::ofstream script(platform::filePath(path), std::ios::trunc);
        if (script) {
            if (!directory.empty()) script << platform::scriptChangeDirectory(directory);
            script << "\n" << command;
        }
        if (!script || !script.flush()) {
            run.problem = "the batch file \"" + path + "\" cannot be written";
            return run;
        }
    }
    // An earlier run's error output must not pass for this one's.
    platform::removeFile(batchErrorPath());
    platform::ScriptRun script = platform::runCommandScript(path, batchErrorPath(), stop);
    run.status = script.status;
    run.problem = script.problem;
    run.errorTail = lastLines(batchErrorPath(), ErrorTailLines);
    return run;
}
