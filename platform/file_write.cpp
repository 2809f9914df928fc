// Whole-file writes over the platform's one-step replace.
#include "platform/file_write.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/file_open.h"
#include "platform/output_target.h"
#include "platform/platform.h"

namespace platform {

namespace {

#ifdef _WIN32
constexpr const char* FolderSeparators = "/\\";
#else
constexpr const char* FolderSeparators = "/";
#endif

// Drops the last whole character of UTF-8 text.
void dropLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

// A name beside path: path with the addition on the end of its file name. Where
// that would be longer than the folder takes, whole characters at the end of
// path's own name give way to the addition, so that the name fits wherever
// path fits. A name that is itself too long is left to be refused where it is
// used.
std::string nameBeside(const std::string& path, const std::string& addition) {
    size_t nameStart = path.find_last_of(FolderSeparators);
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::string name = path.substr(nameStart);
    size_t limit = fileNameLimit(path);
    if (fileNameLength(name) <= limit)
        while (!name.empty() && fileNameLength(name + addition) > limit) dropLastCharacter(name);
    return path.substr(0, nameStart) + name + addition;
}

std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

// Buffered writes may fail at a later call than the one that set errno.
std::string reasonOf(int code) { return code ? std::strerror(code) : "the write failed"; }

// Names that something else already holds are passed over, up to this many.
constexpr int OwnNameTries = 1000;

// How long a group's commit waits for another run's commit of the same files
// to end, and how often it looks. A commit only renames, so a turn that takes
// this long is held by a run that stopped half-way (a stopped process).
constexpr int GroupTurnWaitMs = 30000;
constexpr int GroupTurnPollMs = 10;

std::string lockFileName(const std::string& path) { return nameBeside(path, ".lock"); }

// A name of this process's own beside path: "PATH.PID.SUFFIX" first, then
// "PATH.PID-2.SUFFIX" and on, as attempt counts up.
std::string ownFileName(const std::string& path, int attempt, const char* suffix) {
    std::string addition = ".";
    addition += std::to_string(processId());
    if (attempt > 1) addition += '-' + std::to_string(attempt);
    return nameBeside(path, addition + suffix);
}

std::string temporaryFileName(const std::string& path, int attempt) { return ownFileName(path, attempt, ".tmp"); }

// Makes a file at the first name of this process's own beside path that
// nothing holds, and opens it; Exists when every one is taken. What stands at
// a name (a user's file, a dead run's, a link) is passed over and left alone.
NewFile createOwnFile(const std::string& path, const char* suffix, bool binary, std::string& name,
                      std::FILE*& file, SystemError& error) {
    for (int attempt = 1; attempt <= OwnNameTries; attempt++) {
        name = ownFileName(path, attempt, suffix);
        NewFile made = createNewFile(name, binary, file, error);
        if (made != NewFile::Exists) return made;
    }
    return NewFile::Exists;
}

// Whether two names lead to one file: through links or hard links when it
// is there, through the links of their folders when it is not there yet.
bool oneFile(const std::string& a, const std::string& b) {
    if (sameFile(a, b)) return true;
    std::error_code errorA, errorB;
    std::filesystem::path first = std::filesystem::weakly_canonical(filePath(a), errorA);
    std::filesystem::path second = std::filesystem::weakly_canonical(filePath(b), errorB);
    return !errorA && !errorB && first == second;
}

}  // namespace

std::string temporaryFileName(const std::string& path) { return temporaryFileName(path, 1); }

NewFile reserveOwnName(const std::string& path, const char* suffix, std::string& name, SystemError& error) {
    std::FILE* placeholder = nullptr;
    NewFile made = createOwnFile(path, suffix, true, name, placeholder, error);
    if (placeholder) std::fclose(placeholder);
    return made;
}

FileWrite::FileWrite(const std::string& path, WriteKind kind, WriteContent content) : path_(path), kind_(kind) {
    bool binary = content == WriteContent::Binary;
    if (kind == WriteKind::Replace) {
        openReplacing(binary);
    } else {
        existed_ = pathExists(path);
        std::error_code error;
        sizeBefore_ = std::filesystem::file_size(filePath(path), error);
        sizeKnown_ = existed_ && !error;
        errno = 0;
        file_ = openFile(path, binary ? "ab" : "a");
        if (!file_) noteFailure(errno);
    }
    pending_ = file_ != nullptr;
}

// A device or a pipe cannot be replaced and is written where it stands; a
// link leads the write to its file, and the temporary file goes beside that.
void FileWrite::openReplacing(bool binary) {
    OutputTarget target = openOutputTarget(path_, binary);
    switch (target.kind) {
    case OutputKind::Stream:
        file_ = target.stream;
        inPlace_ = true;
        return;
    case OutputKind::Refused: noteFailure(path_, target.reason); return;
    case OutputKind::File:
        target_ = target.path;
        createTemporaryFile(binary);
        return;
    }
}

// Made new, never opened over what stands at a name: a file another run is
// writing, or a link that would lead the write elsewhere. A temporary file
// that cannot be made is the output that cannot be written (a name too long,
// a folder that is not there), and the user's name for it is named.
void FileWrite::createTemporaryFile(bool binary) {
    SystemError error;
    switch (createOwnFile(target_, ".tmp", binary, temporaryPath_, file_, error)) {
    case NewFile::Created: return;
    case NewFile::Failed: noteFailure(path_, systemErrorReason(error)); return;
    case NewFile::Exists:
        noteFailure(temporaryFileName(target_), "every temporary name up to " + inQuotes(temporaryPath_) + " is taken");
        return;
    }
}

FileWrite::~FileWrite() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (pending_) undo();
}

// The temporary file is removed with the failed write, so the user's own name
// for the output is the one to name.
void FileWrite::noteFailure(int systemCode) { noteFailure(path_, reasonOf(systemCode)); }

void FileWrite::noteFailure(const std::string& path, const std::string& reason) {
    failed_ = true;
    if (error_.empty()) error_ = "cannot write " + inQuotes(path) + ": " + reason;
}

bool FileWrite::write(const void* data, size_t size) {
    errno = 0;
    if (!file_) failed_ = true;
    else if (size && std::fwrite(data, 1, size, file_) != size) noteFailure(errno);
    return !failed_;
}

bool FileWrite::print(const char* format, ...) {
    if (!file_) return !(failed_ = true);
    va_list arguments;
    va_start(arguments, format);
    errno = 0;
    if (std::vfprintf(file_, format, arguments) < 0) noteFailure(errno);
    va_end(arguments);
    return !failed_;
}

void FileWrite::fail() {
    if (file_ && std::ferror(file_)) noteFailure(errno);
    failed_ = true;
}

// The replacement may be read by whom the earlier file let read it, no one
// more: it takes the earlier file's permissions as it stands now, just before
// it takes its place.
bool FileWrite::finishWriting() {
    if (!file_) return false;
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) noteFailure(errno);
    SystemError error;
    if (!failed_ && kind_ == WriteKind::Replace && !inPlace_ && !takePermissionsOf(target_, file_, error))
        noteFailure(path_, systemErrorReason(error));
    errno = 0;
    if (std::fclose(file_) != 0) noteFailure(errno);
    file_ = nullptr;
    return !failed_;
}

bool FileWrite::takeName() {
    SystemError error;
    if (replaceFile(temporaryPath_, target_, error)) return true;
    error_ = "cannot rename " + inQuotes(temporaryPath_) + " to " + inQuotes(target_) + ": " +
             systemErrorReason(error);
    return false;
}

bool FileWrite::commit() {
    if (!pending_) return false;
    bool ok = finishWriting() && (kind_ == WriteKind::Append || inPlace_ || takeName());
    if (!ok) undo();
    pending_ = false;
    return ok;
}

// Only a regular file is moved aside: whatever else stands at the name (a
// directory) stays where it is and refuses the new file. A device or a pipe
// has had its bytes already. The earlier file waits at a name made new for
// it, as a temporary file's is ("PATH.PID.old"), so that it never takes the
// place of a file that was there. Every member's name is reserved before any
// takes its own, so that no member can be one of them unseen.
bool FileWrite::reserveBackupName() {
    std::error_code ignored;
    if (inPlace_ || !std::filesystem::is_regular_file(filePath(target_), ignored)) return true;
    SystemError error;
    std::string backup;
    NewFile made = reserveOwnName(target_, ".old", backup, error);
    if (made == NewFile::Created) {
        backupPath_ = backup;
        return true;
    }
    std::string reason =
        made == NewFile::Failed ? systemErrorReason(error) : "every name up to " + inQuotes(backup) + " is taken";
    error_ = "cannot move " + inQuotes(target_) + " aside: " + reason;
    return false;
}

bool FileWrite::takeNameBesideEarlierFile() {
    if (inPlace_) return true;
    if (!backupPath_.empty()) {
        SystemError error;
        if (!replaceFile(target_, backupPath_, error)) {
            error_ = "cannot rename " + inQuotes(target_) + " to " + inQuotes(backupPath_) + ": " +
                     systemErrorReason(error);
            return false;
        }
        movedAside_ = true;
    }
    if (takeName()) return true;
    if (movedAside_) putEarlierFileBack();  // what else stood at the name is still there
    return false;
}

// The file of this write goes, and the earlier one, if there was one, comes back.
void FileWrite::putEarlierFileBack() {
    if (inPlace_) return;
    SystemError ignoredError;
    std::error_code ignored;
    if (movedAside_) {
        replaceFile(backupPath_, target_, ignoredError);
        backupPath_.clear();
    } else {
        std::filesystem::remove(filePath(target_), ignored);
    }
    movedAside_ = false;
}

// What stands at the reserved name goes: the earlier file once the group has
// its names, else the empty file that kept the name.
void FileWrite::dropBackupName() {
    std::error_code ignored;
    if (!backupPath_.empty()) std::filesystem::remove(filePath(backupPath_), ignored);
    backupPath_.clear();
    movedAside_ = false;
}

namespace {

// The group's turn to take its names; false, with the reason, when another
// run keeps it longer than a commit takes, the stop is raised while it waits,
// or the lock cannot be made.
bool awaitTurn(const std::string& lockPath, FileLock& lock, const std::atomic<bool>* stop, std::string& reason) {
    for (int waited = 0;; waited += GroupTurnPollMs) {
        SystemError error;
        LockTry tried = tryLockFile(lockPath, lock, error);
        if (tried == LockTry::Taken) return true;
        if (tried == LockTry::Failed) {
            reason = "cannot make the lock " + inQuotes(lockPath) + ": " + systemErrorReason(error);
            return false;
        }
        if (stop && stop->load()) {
            reason = "stopped while another run held " + inQuotes(lockPath);
            return false;
        }
        if (waited >= GroupTurnWaitMs) {
            reason = "another run has been writing the same files for " + std::to_string(GroupTurnWaitMs / 1000) +
                     " seconds (it holds " + inQuotes(lockPath) + ")";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(GroupTurnPollMs));
    }
}

}  // namespace

// Two members that are one file would each move the other's file aside as
// the earlier one, and the group would end as one member's bytes: refused,
// as an output that is an input is. The later member says why.
bool FileWrite::membersAreDistinctFiles(const std::vector<FileWrite*>& files) {
    for (size_t later = 1; later < files.size(); later++) {
        for (size_t earlier = 0; earlier < later; earlier++) {
            FileWrite& a = *files[earlier];
            FileWrite& b = *files[later];
            if (a.inPlace_ || b.inPlace_ || !oneFile(a.target_, b.target_)) continue;
            b.failed_ = true;
            b.error_ = "cannot write " + inQuotes(b.path_) + ": it is the same file as the output " + inQuotes(a.path_);
            return false;
        }
    }
    return true;
}

// A member that is one of the names the group works under would be taken by
// that work, and lost with exit status 0: renamed over by another member's
// temporary file, moved aside and removed as an earlier file, or removed with
// the lock. Refused before any member takes its name; the member says why.
bool FileWrite::membersAreNoWorkingNames(const std::vector<FileWrite*>& files, const FileWrite& lockOwner,
                                         const std::string& lockPath) {
    for (FileWrite* member : files) {
        if (member->inPlace_) continue;
        WorkingName met = member->workingNameMet(files, lockOwner, lockPath);
        if (met.name.empty()) continue;
        member->failed_ = true;
        member->error_ = "cannot write " + inQuotes(member->path_) + ": it is the same file as " + inQuotes(met.name) +
                         ", a working file of the output " + inQuotes(met.owner);
        return false;
    }
    return true;
}

FileWrite::WorkingName FileWrite::workingNameMet(const std::vector<FileWrite*>& files, const FileWrite& lockOwner,
                                                 const std::string& lockPath) const {
    if (oneFile(target_, lockPath)) return {lockPath, lockOwner.path_};
    for (const FileWrite* other : files) {
        if (other == this || other->inPlace_) continue;
        for (const std::string& name : {other->temporaryPath_, other->backupPath_})
            if (!name.empty() && oneFile(target_, name)) return {name, other->path_};
    }
    return {};
}

bool commitTogether(const std::vector<FileWrite*>& files, const std::atomic<bool>* stop) {
    if (files.empty()) return true;
    bool written = true;
    for (FileWrite* file : files) written = file->finishWriting() && written;
    written = written && FileWrite::membersAreDistinctFiles(files);
    // Devices and pipes take no turns: the lock is named after the first file
    // that takes a name, and the file its links lead to.
    FileWrite* first = nullptr;
    for (FileWrite* file : files)
        if (!first && !file->inPlace_) first = file;
    const std::string lockPath = first ? lockFileName(first->target_) : std::string();
    FileLock lock;
    std::string reason;
    if (written && first && !awaitTurn(lockPath, lock, stop, reason)) {
        written = false;
        first->failed_ = true;
        if (first->error_.empty()) first->error_ = "cannot write " + inQuotes(first->path_) + ": " + reason;
    }
    for (size_t i = 0; written && i < files.size(); i++) written = files[i]->reserveBackupName();
    written = written && (!first || FileWrite::membersAreNoWorkingNames(files, *first, lockPath));
    size_t named = 0;
    while (written && named < files.size() && files[named]->takeNameBesideEarlierFile()) named++;
    bool ok = written && named == files.size();
    for (size_t i = 0; i < files.size(); i++) {
        FileWrite& file = *files[i];
        if (!ok && i < named) file.putEarlierFileBack();
        if (!ok && i >= named && file.pending_) file.undo();
        file.dropBackupName();
        file.pending_ = false;
    }
    releaseFileLock(lock);
    return ok;
}

// A device or other file without a length (/dev/full) is never cut or removed.
void FileWrite::undo() {
    std::error_code ignored;
    if (inPlace_) return;
    if (kind_ == WriteKind::Replace)
        std::filesystem::remove(filePath(temporaryPath_), ignored);
    else if (!existed_)
        std::filesystem::remove(filePath(path_), ignored);
    else if (sizeKnown_)
        std::filesystem::resize_file(filePath(path_), sizeBefore_, ignored);
}

}  // namespace platform
