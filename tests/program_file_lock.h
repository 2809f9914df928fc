// Test processes run side by side and share the program directory, where some
// operations keep files of one fixed name (the book builder's temporary book,
// the workbench's batch script). A test that uses such a file holds this lock,
// across processes, for as long as it needs the file to itself.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "chess/program_directory.h"

class ProgramFileLock {
public:
    explicit ProgramFileLock(const std::string& name) {
        fd_ = ::open((programDirectory() + "/" + name + ".test-lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~ProgramFileLock() {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    ProgramFileLock(const ProgramFileLock&) = delete;
    ProgramFileLock& operator=(const ProgramFileLock&) = delete;

private:
    int fd_ = -1;
};
