// File tools and batch runs of the workbench.
#include "training/file_tools.h"

#include <algorithm>
#include <cerrno>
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
#include "platform/file_write.h"
#include "platform/platform.h"
#include "training/stop_request.h"

bool fileExists(const std::string& path) { return platform::pathExists(path); }

// Only a regular file counts, looked at without an open that could wait: a
// FIFO in an input's place would hold the workbench until something writes to
// it, and inputs are read more than once (counted, then read). An empty file
// is readable; it holds nothing.
bool isReadableFile(const std::string& path) { return unreadableInputReason(path).empty(); }

namespace {

// A link that leads to nothing is there to see, though no file is: its target is the reason.
std::string missingInputReason(const std::string& path) {
    std::error_code error;
    std::filesystem::path link = platform::filePath(path);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, error))) return std::strerror(ENOENT);
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    return "it is a link to " + (error ? std::string("nothing") : target.string()) + ", which is not there";
}

}  // namespace

std::string unreadableInputReason(const std::string& path) {
    platform::DataFileCheck check = platform::checkDataFile(path);
    switch (check.state) {
    case platform::DataFileState::Readable: return {};
    case platform::DataFileState::Missing: return missingInputReason(path);
    case platform::DataFileState::NotRegular: return check.directory ? "it is a directory" : "it is not a regular file";
    case platform::DataFileState::Unreadable: break;
    }
    return check.errorCode == 0 ? std::string() : std::strerror(check.errorCode);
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

namespace {

// A part while it is appended: moved to a name beside itself, out of the way
// of whatever looks for the part by its name, and a sign that the part's name
// can go. The name is made new for it, as a replaced file's backup name is
// ("PART.PID.joining", another when that is taken), so that the move never
// replaces a file that stood there.
struct Part {
    std::string input;
    std::string joining;
};

// Moves the input to a joining name of its own; empty when it did, else why not.
std::string moveAside(const std::string& input, std::string& joining) {
    platform::SystemError error;
    switch (platform::reserveOwnName(input, ".joining", joining, error)) {
    case platform::NewFile::Created: break;
    case platform::NewFile::Failed: return platform::systemErrorReason(error);
    case platform::NewFile::Exists: return "every name up to " + joining + " is taken";
    }
    if (platform::replaceFile(input, joining, error)) return {};
    platform::removeFile(joining);
    return platform::systemErrorReason(error);
}

// Whether the output is as long as before (and there only when it was).
struct OutputLength {
    bool existed = false;
    uintmax_t size = 0;
};

OutputLength outputLength(const std::string& output) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(platform::filePath(output), error);
    return {!error, error ? 0 : size};
}

void putPartsBack(const std::vector<Part>& parts) {
    for (const Part& part : parts) {
        std::error_code ignored;
        std::filesystem::rename(platform::filePath(part.joining), platform::filePath(part.input), ignored);
    }
}

// Copies the part onto the end of the write; empty when it did, else why not.
std::string appendPart(const Part& part, platform::FileWrite& out) {
    platform::DataFileCheck check;
    platform::DataFile in(platform::openDataFile(part.joining, check));
    // Named by the user's name: the working name is the run's own.
    if (!in) return "cannot read " + part.input + ": " + unreadableInputReason(part.joining);
    std::vector<char> buffer(1 << 16);
    size_t read;
    errno = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0)
        if (!out.write(buffer.data(), read)) return out.error();
    if (std::ferror(in.get())) return platform::unreadableFileText(part.input, errno ? errno : EIO);
    return {};
}

// All parts in one write, kept only when all of it went out.
std::string appendParts(const std::vector<Part>& parts, const std::string& output) {
    platform::FileWrite out(output, platform::WriteKind::Append, platform::WriteContent::Binary);
    if (!out.isOpen()) return out.error();
    for (const Part& part : parts) {
        std::string failure = appendPart(part, out);
        if (!failure.empty()) return failure;
    }
    return out.commit() ? std::string() : out.error();
}

}  // namespace

JoinedFiles concatenateFiles(const std::vector<std::string>& inputs, const std::string& output) {
    JoinedFiles joined;
    std::vector<Part> parts;
    for (const std::string& input : inputs) {
        if (!fileExists(input)) continue;
        // A part that is no file to read (a folder, a FIFO) is never moved:
        // it is named by the user's name, and every part stays, as for one
        // that cannot be removed.
        std::string unreadable = unreadableInputReason(input);
        if (!unreadable.empty()) {
            putPartsBack(parts);
            joined.problems.push_back("Cannot read " + input + ": " + unreadable + "; no file is appended to " + output);
            return joined;
        }
        // What refuses a part's move (a file that may not change, a folder
        // that may not, a file another program holds) would refuse its removal.
        Part part{input, {}};
        std::string failure = moveAside(input, part.joining);
        if (!failure.empty()) {
            putPartsBack(parts);
            joined.problems.push_back(input + " cannot be removed: " + failure + "; no file is appended to " + output);
            return joined;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return joined;
    OutputLength before = outputLength(output);
    std::string failure = appendParts(parts, output);
    if (!failure.empty()) {
        putPartsBack(parts);
        OutputLength after = outputLength(output);
        bool asBefore = after.existed == before.existed && after.size == before.size;
        joined.problems.push_back("no file is appended to " + output + ": " + failure +
                                  (asBefore ? "" : "; " + output + " could not be cut back to where it ended"));
        return joined;
    }
    joined.appended = int32_t(parts.size());
    for (const Part& part : parts) {
        // Out of the way, the part is not joined again.
        std::error_code error;
        std::filesystem::remove(platform::filePath(part.joining), error);
        if (error)
            joined.problems.push_back(part.joining + " cannot be removed: " + error.message() + "; its games are in " +
                                      output);
    }
    return joined;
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
    platform::DataFileCheck check;
    std::FILE* file = platform::openDataFile(path, check, true);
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

// Opened as every input is, without waiting: a FIFO at the name would hold
// the count, and the workbench with it, until something wrote to it.
int64_t countPgnGames(const std::string& path, const std::atomic<bool>* stop) {
    platform::DataFileCheck check;
    platform::DataFile file(platform::openDataFile(path, check, true));
    if (!file) return 0;
    PgnGameReader reader;
    reader.file = file.get();
    PgnHeader header;
    int64_t games = 0;
    while (!stopRaised(stop) && readNextPgnGame(reader, header, nullptr, 0)) games++;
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
