// Training positions and the game filter. The lists are sized by a first pass
// over the inputs (lines of the position files, games of the PGN files), so
// that a job takes only the memory it needs and a shortage is logged instead
// of ending the program.
#include "training/training_positions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "chess/pgn.h"
#include "training/file_tools.h"
#include "training/pgn_position_tools.h"
#include "training/training_log.h"

PositionList trainingPositions{};

namespace {

constexpr const char* TrainingEpdDir = "Training/epd/";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Lines of the file, a last line without its line break included.
int64_t countLines(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    int64_t lines = 0;
    int c, last = '\n';
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') lines++;
        last = c;
    }
    if (last != '\n') lines++;
    std::fclose(file);
    return lines;
}

// Tag sections of the file: an upper bound of its games, each of which gives
// the filter at most one position.
int64_t countTagSections(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    int64_t sections = 0;
    bool inTags = false, atLineStart = true;
    char line[PgnLineSize];
    while (std::fgets(line, sizeof line, file)) {
        bool begins = atLineStart;
        atLineStart = std::strchr(line, '\n') != nullptr;
        if (!begins) continue;
        bool tag = line[0] == '[' && isPgnTagLine(line);
        if (tag && !inTags) sections++;
        inTags = tag || (inTags && line[0] == '[');
    }
    std::fclose(file);
    return sections;
}

int boundedCapacity(int64_t needed) { return int(std::min<int64_t>(needed, MaxTrainingPositions)); }

void logOutOfMemory(int64_t records) {
    logAppend("Not enough memory for ");
    logAppend(records);
    logAppend(" positions");
    logEndLine(2);
}

// Grows the list to hold capacity records; a shortage leaves it empty.
bool ensureCapacity(PositionList& list, int capacity) {
    if (list.records && list.capacity >= capacity) return true;
    allocatePositionList(list, capacity);
    return capacity == 0 || list.records;
}

void freeList(PositionList& list) {
    list.records.reset();
    list.capacity = list.count = list.cursor = 0;
}

bool writePositionTexts(const PositionList& list, const std::string& outPath) {
    std::string temporary = temporaryFileName(outPath);
    std::FILE* file = std::fopen(temporary.c_str(), "wt");
    if (!file) return false;
    for (int i = 0; i < list.count; i++) std::fprintf(file, "%s;\n", list.records[i].text);
    bool written = !std::ferror(file);
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(temporary.c_str());
        return false;
    }
    return commitTemporaryFile(outPath);
}

}  // namespace

void loadTrainingPositions(const std::vector<std::string>& names) {
    int64_t needed = 0;
    for (const std::string& name : names) needed += countLines(TrainingEpdDir + name);
    trainingPositions.cursor = trainingPositions.count = 0;
    if (!ensureCapacity(trainingPositions, boundedCapacity(needed))) {
        logOutOfMemory(needed);
        return;
    }
    for (const std::string& name : names) {
        logShow("Loading Positions from " + name + "...");
        int before = trainingPositions.count;
        loadEpdFile(trainingPositions, (TrainingEpdDir + name).c_str());
        logAppend("Loaded Positions ");
        logAppend(int64_t(trainingPositions.count - before));
        logAppend(" from " + quoted(name) + "\r\n");
    }
    logAppend("Loaded ");
    logAppend(int64_t(trainingPositions.count));
    logAppend(" positions.\r\n");
    logShow();
    for (int i = 0; i < trainingPositions.count; i++) {
        PositionRecord& record = trainingPositions.records[i];
        parseGameResult(record.text, &record.result, &record.resultCode);
    }
}

void filterPositionsToEpd(ChessBaseNet* net, const std::vector<std::string>& pgnPaths, const std::string& outPath) {
    int64_t needed = 0;
    for (const std::string& path : pgnPaths) needed += countTagSections(path);
    PositionList list{};
    logClear();
    if (!ensureCapacity(list, boundedCapacity(needed))) {
        logOutOfMemory(needed);
        return;
    }
    for (const std::string& path : pgnPaths) {
        logAppend("Filtering positions from " + quoted(path) + " (");
        logAppend(int64_t(list.count));
        logAppend(")\r\n");
        logShow("...");
        pgnToPositionList(&list, path, net);
    }
    if (writePositionTexts(list, outPath)) {
        logAppend("Saved ");
        logAppend(int64_t(list.count));
        logAppend(" positions to " + quoted(outPath) + "\r\n");
    } else {
        logAppend("Could not write " + quoted(outPath) + "\r\n");
    }
    logShow();
    freeList(list);
}
