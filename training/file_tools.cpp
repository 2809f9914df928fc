// File tools and batch runs of the workbench.
#include "training/file_tools.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "chess/pgn.h"
#include "chess/program_directory.h"
#include "platform/platform.h"

bool fileExists(const std::string& path) { return platform::pathExists(path); }

// Opened as the readers open it, so that what this lets through they can read.
bool isReadableFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    std::fclose(file);
    return true;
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
    std::FILE* out = std::fopen(output.c_str(), "a");
    if (!out) return 0;
    int32_t appended = 0;
    std::vector<char> buffer(1 << 16);
    for (const std::string& input : inputs) {
        std::FILE* in = std::fopen(input.c_str(), "r");
        if (!in) continue;
        size_t read;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, read, out);
        bool readFailed = std::ferror(in) != 0;
        std::fclose(in);
        std::fflush(out);
        // A part that did not reach the output whole stays, and so do the
        // later ones: the output's order is the inputs' order.
        if (readFailed || std::ferror(out)) break;
        std::remove(input.c_str());
        appended++;
    }
    std::fclose(out);
    return appended;
}

namespace {

// The beginning of a line, long enough for every tag name the tag test knows.
struct LinePrefix {
    char text[16] = {};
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
    bool tag = line.text[0] == '[' && isPgnTagLine(line.text);
    if (tag && !inTags) counts.tagSections++;
    inTags = tag || (inTags && line.text[0] == '[');
    if (std::strncmp(line.text, "[FEN ", 5) == 0) counts.fenTags++;
}

}  // namespace

// Read in blocks rather than lines: a line of any length, or with a zero byte
// in it, is still one line.
TextFileCounts countTextFile(const std::string& path) {
    TextFileCounts counts;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return counts;
    counts.opened = true;
    std::vector<char> block(1 << 16);
    LinePrefix line;
    ResultTagMatcher result;
    bool inTags = false, lineOpen = false;
    size_t read;
    while ((read = std::fread(block.data(), 1, block.size(), file)) > 0) {
        for (size_t i = 0; i < read; i++) {
            char c = block[i];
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

bool isSafeCommandText(const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '"': case '\'': case '\r': case '\n': case '\0':
        case '&': case '|': case ';': case '<': case '>':
        case '`': case '$': case '%': case '^':
            return false;
        }
    }
    return true;
}

std::string quotedArgument(const std::string& text) { return '"' + text + '"'; }

std::string batchFilePath() {
    return programDirectory() + "/Training/" + platform::commandScriptName();
}

int runBatchCommand(const std::string& command, const std::string& directory) {
    if (!directory.empty() && !isSafeCommandText(directory)) return -1;
    std::string path = batchFilePath();
    std::error_code ignored;
    std::filesystem::create_directories(programDirectory() + "/Training", ignored);
    {
        std::ofstream script(path, std::ios::trunc);
        if (!script) return -1;
        if (!directory.empty()) script << platform::scriptChangeDirectory(quotedArgument(directory));
        script << "\n" << command;
        if (!script.flush()) return -1;
    }
    return platform::runCommandScript(path);
}
