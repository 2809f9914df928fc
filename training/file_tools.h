// File tools of the workbench: existence and freshness tests, a guarded copy,
// File tools of the workbench: existence and freshness tests, a guarded copy,
// the joining of text files that consumes its parts, the counts that size a
// list before a file is read into it, and the running of an outside command
// through the command processor's script file under "Training/" in the program
// directory, whose error output is kept beside it. Files are written whole
// through platform::FileWrite.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

bool fileExists(const std::string& path);
// Whether path is a file that opens for reading (not a directory).
bool isReadableFile(const std::string& path);
// Why an input cannot be read, as a message gives it after the path ("it is
// a directory", "it is not a regular file", or the system's reason such as
// "No such file or directory"); empty when it is a file that can be read, an
// empty one included. Every input of the workbench and the tool is looked at
// through it, so that both name a file that cannot be read alike.
std::string unreadableInputReason(const std::string& path);
// Whether path was written later than other (true when other is missing,
// false when path is missing or both have the same time).
bool isFileNewer(const std::string& path, const std::string& other);
void copyFileIfExists(const std::string& from, const std::string& to);

// Whether a file is there and when it was written: an outside run that should
// have renewed a file is checked by its stamps before and after.
struct FileStamp {
    bool exists = false;
    int64_t time = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);
// What a joining of files did: how many parts it appended, and what went
// wrong, each naming the file and the system's reason.
struct JoinedFiles {
    int32_t appended = 0;
    std::vector<std::string> problems;
};
// Appends the inputs that are there to the output and removes them, all of
// them or none: when one part cannot be removed, or the output cannot take
// them all (a full disk), the output and every input stay as they were, so
// that nothing is appended twice by a later joining and numbered inputs keep
// their numbers. While it is appended each part waits at a name made new for
// it beside itself ("PART.PID.joining"), never over a file that stood there.
JoinedFiles concatenateFiles(const std::vector<std::string>& inputs, const std::string& output);

// What one pass over a text file finds, for sizing a list before the file is
// read into it: lines (a last one without its line break included), runs of
// PGN tag lines (games without tags are not among them), "[Result" tags
// anywhere and lines that start with a FEN tag.
struct TextFileCounts {
    bool opened = false;
    int64_t lines = 0;
    int64_t tagSections = 0;
    int64_t resultTags = 0;
    int64_t fenTags = 0;
};
// A raised stop ends the pass between pieces, its counts then partial.
TextFileCounts countTextFile(const std::string& path, const std::atomic<bool>* stop = nullptr);
// The games of a PGN file, with tags or without, as its games are read; 0 when
// it cannot be opened. A raised stop ends the count between games.
int64_t countPgnGames(const std::string& path, const std::atomic<bool>* stop = nullptr);

// "Training/autoCommand.bat" (or ".sh") under the program directory.
std::string batchFilePath();
// What became of a batch run.
struct BatchRun {
    int status = -1;                     // the exit status; -1 when it did not run or end
    std::string problem;                 // why not, for the log
    std::vector<std::string> errorTail;  // the last lines of its error output
};
// Writes the command (after a change to the directory when it is not empty)
// into the batch file and runs it, waiting for its end. A directory that the
// command processor cannot quote runs nothing. A raised stop ends the run and
// everything it started within moments, as a run that failed with
// platform::ScriptRunStopped.
BatchRun runBatchCommand(const std::string& command, const std::string& directory,
                         const std::atomic<bool>* stop = nullptr);
