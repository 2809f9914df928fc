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
#include "platform/platform.h"

namespace platform {

namespace {

// Where the earlier file of a group's member waits until the whole group has
// taken its names.
std::string backupFileName(const std::string& path) { return path + ".old"; }

std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

// Buffered writes may fail at a later call than the one that set errno.
std::string reasonOf(int code) { return code ? std::strerror(code) : "the write failed"; }

// Names that something else already holds are passed over, up to this many.
constexpr int TemporaryNameTries = 1000;

// How long a group's commit waits for another run's commit of the same files
// to end, and how often it looks. A commit only renames, so a turn that takes
// this long is held by a run that stopped half-way (a stopped process).
constexpr int GroupTurnWaitMs = 30000;
constexpr int GroupTurnPollMs = 10;

std::string lockFileName(const std::string& path) { return path + ".lock"; }

std::string temporaryFileName(const std::string& path, int attempt) {
    std::string name = path + "." + std::to_string(processId());
    if (attempt > 1) name += '-' + std::to_string(attempt);
    return name + ".tmp";
}

}  // namespace

std::string temporaryFileName(const std::string& path) { return temporaryFileName(path, 1); }

FileWrite::FileWrite(const std::string& path, WriteKind kind, WriteContent content) : path_(path), kind_(kind) {
    bool binary = content == WriteContent::Binary;
    if (kind == WriteKind::Replace) {
        createTemporaryFile(binary);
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

// Made new, never opened over what stands at a name: a file another run is
// writing, or a link that would lead the write elsewhere.
void FileWrite::createTemporaryFile(bool binary) {
    for (int attempt = 1; attempt <= TemporaryNameTries; attempt++) {
        temporaryPath_ = temporaryFileName(path_, attempt);
        SystemError error;
        switch (createNewFile(temporaryPath_, binary, file_, error)) {
        case NewFile::Created: return;
        case NewFile::Exists: continue;
        case NewFile::Failed: noteFailure(temporaryPath_, systemErrorReason(error)); return;
        }
    }
    noteFailure(temporaryFileName(path_), "every temporary name up to " + inQuotes(temporaryPath_) + " is taken");
}

FileWrite::~FileWrite() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (pending_) undo();
}

std::string FileWrite::writtenPath() const { return kind_ == WriteKind::Replace ? temporaryPath_ : path_; }

void FileWrite::noteFailure(int systemCode) { noteFailure(writtenPath(), reasonOf(systemCode)); }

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

bool FileWrite::finishWriting() {
    if (!file_) return false;
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) noteFailure(errno);
    errno = 0;
    if (std::fclose(file_) != 0) noteFailure(errno);
    file_ = nullptr;
    return !failed_;
}

bool FileWrite::takeName() {
    SystemError error;
    if (replaceFile(temporaryPath_, path_, error)) return true;
    error_ = "cannot rename " + inQuotes(temporaryPath_) + " to " + inQuotes(path_) + ": " +
             systemErrorReason(error);
    return false;
}

bool FileWrite::commit() {
    if (!pending_) return false;
    bool ok = finishWriting() && (kind_ == WriteKind::Append || takeName());
    if (!ok) undo();
    pending_ = false;
    return ok;
}

// Only a regular file is moved aside: whatever else stands at the name (a
// directory) stays where it is and refuses the new file.
bool FileWrite::takeNameBesideEarlierFile() {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(filePath(path_), ignored)) {
        SystemError error;
        if (!replaceFile(path_, backupFileName(path_), error)) {
            error_ = "cannot rename " + inQuotes(path_) + " to " + inQuotes(backupFileName(path_)) + ": " +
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
    SystemError ignoredError;
    std::error_code ignored;
    if (movedAside_)
        replaceFile(backupFileName(path_), path_, ignoredError);
    else
        std::filesystem::remove(filePath(path_), ignored);
    movedAside_ = false;
}

namespace {

// The group's turn to take its names; false, with the reason, when another
// run keeps it longer than a commit takes or the lock cannot be made.
bool awaitTurn(const std::string& lockPath, FileLock& lock, std::string& reason) {
    for (int waited = 0;; waited += GroupTurnPollMs) {
        SystemError error;
        LockTry tried = tryLockFile(lockPath, lock, error);
        if (tried == LockTry::Taken) return true;
        if (tried == LockTry::Failed) {
            reason = "cannot make the lock " + inQuotes(lockPath) + ": " + systemErrorReason(error);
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

bool commitTogether(const std::vector<FileWrite*>& files) {
    if (files.empty()) return true;
    bool written = true;
    for (FileWrite* file : files) written = file->finishWriting() && written;
    FileLock lock;
    std::string reason;
    if (written && !awaitTurn(lockFileName(files[0]->path_), lock, reason)) {
        written = false;
        files[0]->failed_ = true;
        if (files[0]->error_.empty()) files[0]->error_ = "cannot write " + inQuotes(files[0]->path_) + ": " + reason;
    }
    size_t named = 0;
    while (written && named < files.size() && files[named]->takeNameBesideEarlierFile()) named++;
    bool ok = written && named == files.size();
    for (size_t i = 0; i < files.size(); i++) {
        FileWrite& file = *files[i];
        std::error_code ignored;
        if (ok && file.movedAside_) std::filesystem::remove(filePath(backupFileName(file.path_)), ignored);
        if (!ok && i < named) file.putEarlierFileBack();
        if (!ok && i >= named && file.pending_) file.undo();
        file.movedAside_ = false;
        file.pending_ = false;
    }
    releaseFileLock(lock);
    return ok;
}

// A device or other file without a length (/dev/full) is never cut or removed.
void FileWrite::undo() {
    std::error_code ignored;
    if (kind_ == WriteKind::Replace)
        std::filesystem::remove(filePath(temporaryPath_), ignored);
    else if (!existed_)
        std::filesystem::remove(filePath(path_), ignored);
    else if (sizeKnown_)
        std::filesystem::resize_file(filePath(path_), sizeBefore_, ignored);
}

}  // namespace platform
