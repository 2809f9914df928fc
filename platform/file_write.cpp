// Whole-file writes over the platform's one-step replace.
#include "platform/file_write.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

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

}  // namespace

std::string temporaryFileName(const std::string& path) { return path + ".tmp"; }

FileWrite::FileWrite(const std::string& path, WriteKind kind, WriteContent content) : path_(path), kind_(kind) {
    bool binary = content == WriteContent::Binary;
    if (kind == WriteKind::Append) {
        existed_ = pathExists(path);
        std::error_code error;
        sizeBefore_ = std::filesystem::file_size(filePath(path), error);
        sizeKnown_ = existed_ && !error;
    }
    const char* mode = kind == WriteKind::Replace ? (binary ? "wb" : "w") : (binary ? "ab" : "a");
    errno = 0;
    file_ = openFile(writtenPath(), mode);
    if (!file_) noteFailure(errno);
    pending_ = file_ != nullptr;
}

FileWrite::~FileWrite() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (pending_) undo();
}

std::string FileWrite::writtenPath() const { return kind_ == WriteKind::Replace ? temporaryFileName(path_) : path_; }

void FileWrite::noteFailure(int systemCode) {
    failed_ = true;
    if (error_.empty()) error_ = "cannot write " + inQuotes(writtenPath()) + ": " + reasonOf(systemCode);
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
    if (replaceFile(temporaryFileName(path_), path_, error)) return true;
    error_ = "cannot rename " + inQuotes(temporaryFileName(path_)) + " to " + inQuotes(path_) + ": " +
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

bool commitTogether(const std::vector<FileWrite*>& files) {
    bool written = true;
    for (FileWrite* file : files) written = file->finishWriting() && written;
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
    return ok;
}

// A device or other file without a length (/dev/full) is never cut or removed.
void FileWrite::undo() {
    std::error_code ignored;
    if (kind_ == WriteKind::Replace)
        std::filesystem::remove(filePath(temporaryFileName(path_)), ignored);
    else if (!existed_)
        std::filesystem::remove(filePath(path_), ignored);
    else if (sizeKnown_)
        std::filesystem::resize_file(filePath(path_), sizeBefore_, ignored);
}

}  // namespace platform
