// Files written whole or not at all, for every writer of the program's files:
// a failed or interrupted write leaves the file as it was. A replacing write
// goes to a temporary name beside the file and takes the real name in one
// step once every byte is out; an appending write goes onto the end of the
// file itself and is cut back to the old length when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The name a replacing write goes to before it takes path's place.
std::string temporaryFileName(const std::string& path);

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
    void fail() { failed_ = true; }
    // Closes the file and keeps what was written; false, with the file as it
    // was, when anything failed.
    bool commit();

private:
    void undo();

    std::string path_;
    WriteKind kind_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool existed_ = false;      // appending: whether the file was there before
    uintmax_t sizeBefore_ = 0;  // appending: its length then
    bool sizeKnown_ = false;
};

}  // namespace platform
