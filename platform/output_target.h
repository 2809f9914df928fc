// What a replacing write finds at its output's name, and how long the names it
// makes beside the output may be. A symbolic link is followed to the file it
// names (to the end of a chain, a file not there yet included, as a shell's
// redirection follows it): that file is the one replaced and the link stays a
// link. A character device or a FIFO (/dev/null, a terminal, a pipe) cannot
// be replaced and is written in place, as a redirection writes it, and so is
// an open descriptor of the program that a name stands for (/dev/stdout,
// /dev/fd/N), whatever is behind it. Anything else that is neither a file nor
// a directory (a socket, a block device) is refused, and so is a file that a
// plain write would refuse this user (read-only for them): being replaced is
// no way round its permissions.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

enum class OutputKind { File, Stream, Refused };

struct OutputTarget {
    OutputKind kind = OutputKind::File;
    // File: the name the new file takes, the output's own or the end of its links.
    std::string path;
    // Stream: the device or pipe, opened for writing.
    std::FILE* stream = nullptr;
    // Refused: why, as a message gives it ("it is a socket", or the system's reason).
    std::string reason;
};

// Opening a FIFO waits for its reader, as a redirection does. Text mode
// matters on Windows only.
OutputTarget openOutputTarget(const std::string& path, bool binary);

// Why a replacing write of path would be refused, asked before a long run
// makes what it is to write: a directory at the name (which a replacing write
// only meets when it takes the name), what openOutputTarget refuses, or a
// folder where the file may not be made or renamed (read-only for this user,
// or sticky with another user's file at the name; POSIX only). Nothing is
// opened, so a FIFO is not waited on. Empty when the write may go ahead.
std::string outputRefusal(const std::string& path);

// The longest file name the folder of path takes, and a name's length as the
// file system counts it: bytes on POSIX systems, UTF-16 units on Windows.
size_t fileNameLimit(const std::string& path);
size_t fileNameLength(const std::string& name);

}  // namespace platform
