// File tools of the workbench: existence and freshness tests, a guarded copy,
// the joining of text files that consumes its parts, whole-file writes through
// a temporary name, and the running of an outside command through the command
// processor's script file under "Training/" in the program directory, whose
// error output is kept beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool fileExists(const std::string& path);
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
// Appends the inputs to the output and deletes each input appended; answers
// how many were appended.
int32_t concatenateFiles(const std::vector<std::string>& inputs, const std::string& output);

// The temporary name a whole-file write goes to before it replaces path, so
// that an interrupted write never leaves a part under the real name.
std::string temporaryFileName(const std::string& path);
// Replaces path by its temporary file; removes the temporary on failure.
bool commitTemporaryFile(const std::string& path);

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
// command processor cannot quote runs nothing.
BatchRun runBatchCommand(const std::string& command, const std::string& directory);
