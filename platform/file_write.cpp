// Whole-file writes over the platform's one-step replace.
#include "platform/file_write.h"

#include <cstdarg>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace platform {

std::string temporaryFileName(const std::string& path) { return path + ".tmp"; }

FileWrite::FileWrite(const std::string& path, WriteKind kind, WriteContent content) : path_(path), kind_(kind) {
    bool binary = content == WriteContent::Binary;
    if (kind == WriteKind::Replace) {
        file_ = std::fopen(temporaryFileName(path).c_str(), binary ? "wb" : "w");
        return;
    }
    existed_ = pathExists(path);
    std::error_code error;
    sizeBefore_ = std::filesystem::file_size(path, error);
    sizeKnown_ = existed_ && !error;
    file_ = std::fopen(path.c_str(), binary ? "ab" : "a");
}

FileWrite::~FileWrite() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    undo();
}

bool FileWrite::write(const void* data, size_t size) {
    if (!file_ || (size && std::fwrite(data, 1, size, file_) != size)) failed_ = true;
    return !failed_;
}

bool FileWrite::print(const char* format, ...) {
    if (!file_) return !(failed_ = true);
    va_list arguments;
    va_start(arguments, format);
    if (std::vfprintf(file_, format, arguments) < 0) failed_ = true;
    va_end(arguments);
    return !failed_;
}

bool FileWrite::commit() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && !failed_;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && kind_ == WriteKind::Replace) {
        SystemError error;
        ok = replaceFile(temporaryFileName(path_), path_, error);
    }
    if (!ok) undo();
    return ok;
}

// A device or other file without a length (/dev/full) is never cut or removed.
void FileWrite::undo() {
    std::error_code ignored;
    if (kind_ == WriteKind::Replace)
        std::filesystem::remove(temporaryFileName(path_), ignored);
    else if (!existed_)
        std::filesystem::remove(path_, ignored);
    else if (sizeKnown_)
        std::filesystem::resize_file(path_, sizeBefore_, ignored);
}

}  // namespace platform
