// Files written whole or not at all, for every writer of the program's files:
// a failed or interrupted write leaves the file as it was. A replacing write
// goes to a temporary file of its own beside the file, made new for it, and
// takes the real name in one step once every byte is out: two runs writing one
// file at once each write their own, and the file is then the whole of one of
// them. The new file takes the earlier file's permissions, and a file that a
// plain write would refuse this user is refused. An output that is a symbolic
// link has the file it leads to replaced, and one that is a device or a pipe
// is written in place, without a temporary file (output_target.h). An
// appending write goes onto the end of the file itself and is cut back to the
// old length when it fails. A failed write keeps the file it failed on and the
// system's reason for its messages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The temporary name that a replacing write of this process tries first before
// it takes path's place ("PATH.PID.tmp"); when something stands there already
// (what a dead run of the same process id left), it takes the next free one
// ("PATH.PID-2.tmp" and on) and leaves that alone. Where the name would be
// longer than the folder takes, the end of path's own name gives way to what
// is added, so that the temporary name fits wherever path fits.
std::string temporaryFileName(const std::string& path);

// Reserves a name of this process's own beside path for a file to be moved
// there, as a write of the group below reserves the name its earlier file
// waits at: an empty file made new at the first free one of
// "PATH.PID.SUFFIX", "PATH.PID-2.SUFFIX" and on, so that the move replaces
// that empty file only and never what stood at a name (a user's file, a dead
// run's, a link), which is passed over and left alone. Exists, with the last
// name tried, when every one is taken; Failed with the system's error.
NewFile reserveOwnName(const std::string& path, const char* suffix, std::string& name, SystemError& error);

enum class WriteKind {
    Replace,
    // Appends stay in place rather than copying the file: game files grow a
    // game at a time (the WinBoard mode adds every game it plays), and a copy
    // of the whole file for each game would cost more with every game.
    Append,
};
enum class WriteContent { Text, Binary };

class FileWrite {
public:
    FileWrite(const std::string& path, WriteKind kind, WriteContent content);
    // A write never committed is undone.
    ~FileWrite();
    FileWrite(const FileWrite&) = delete;
    FileWrite& operator=(const FileWrite&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // For writers that take a stream; their failures are reported with fail().
    std::FILE* stream() const { return file_; }
    bool write(const void* data, size_t size);
    bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Called right after a write through stream() failed, so that the
    // system's reason is still there to be kept.
    void fail();
    // Closes the file and keeps what was written; false, with the file as it
    // was, when anything failed.
    bool commit();
    // Why the write failed, naming the file: "cannot write \"PATH\": REASON"
    // (the output as the writer named it, also when the bytes went to a
    // temporary file, which is gone by then) or "cannot rename \"FROM\" to
    // \"TO\": REASON"; empty when nothing failed or only the writer itself
    // gave up.
    const std::string& error() const { return error_; }

    // Replacing writes of files that are only of use together: only when every
    // one was written whole do they take their real names; when one fails, or
    // cannot take its name, every file is left as it was. The failed write's
    // error() says why. Two files of the group that are one file (through
    // links or hard links) are refused before any takes its name, and so is a
    // file that is one of the names the group works under (the lock, another
    // file's temporary name or the name its earlier file waits at). While the
    // group takes its names each earlier file waits at a name made new for it
    // beside itself ("PATH.PID.old"). Two runs that commit the same files at
    // once take turns (through a lock named after the first file that is
    // replaced, the one its links lead to: "FIRST.lock"; a file that stood at
    // that name before is locked as it stands and left there), so that the
    // files are all of one run; a run that cannot have its turn in time, that
    // is stopped while it waits, or that cannot make the lock (a folder or a
    // link to nothing at its name) commits nothing and that write's error()
    // says why. A device or a pipe of the group has had its bytes as they
    // were written; it takes no part in the turns and cannot be taken back.
    friend bool commitTogether(const std::vector<FileWrite*>& files, const std::atomic<bool>* stop);

private:
    void openReplacing(bool binary);
    void noteFailure(int systemCode);
    void noteFailure(const std::string& path, const std::string& reason);
    void createTemporaryFile(bool binary);
    bool finishWriting();
    bool takeName();
    bool reserveBackupName();
    bool takeNameBesideEarlierFile();
    static bool membersAreDistinctFiles(const std::vector<FileWrite*>& files);
    static bool membersAreNoWorkingNames(const std::vector<FileWrite*>& files, const FileWrite& lockOwner,
                                         const std::string& lockPath);
    // A name the group works under that this file is, and the output it works
    // for; empty when it is none of them.
    struct WorkingName {
        std::string name;
        std::string owner;
    };
    WorkingName workingNameMet(const std::vector<FileWrite*>& files, const FileWrite& lockOwner,
                               const std::string& lockPath) const;
    void putEarlierFileBack();
    void dropBackupName();
    void undo();

    std::string path_;
    std::string target_;         // replacing: the name replaced, path_ or the file its links lead to
    std::string temporaryPath_;  // replacing: the temporary file made for this write
    WriteKind kind_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool pending_ = false;      // the write is not settled yet: undone if it ends here
    bool inPlace_ = false;      // replacing a device or a pipe: written where it stands, never renamed or removed
    bool movedAside_ = false;   // committing together: the earlier file stands at its backup name
    std::string backupPath_;    // committing together: the name reserved for the earlier file, where it waits
    std::string error_;
    bool existed_ = false;      // appending: whether the file was there before
    uintmax_t sizeBefore_ = 0;  // appending: its length then
    bool sizeKnown_ = false;
};

bool commitTogether(const std::vector<FileWrite*>& files, const std::atomic<bool>* stop = nullptr);

}  // namespace platform
