// Test processes share the program directory's one batch script: a test that
// runs batches holds this lock, across processes, so that no other test
// rewrites the script between its writing and its run.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "chess/program_directory.h"

class BatchScriptLock {
public:
    BatchScriptLock() {
        std::string folder = programDirectory() + "/Training";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        fd_ = ::open((folder + "/batch-tests.lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~BatchScriptLock() {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    BatchScriptLock(const BatchScriptLock&) = delete;
    BatchScriptLock& operator=(const BatchScriptLock&) = delete;

private:
    int fd_ = -1;
};
