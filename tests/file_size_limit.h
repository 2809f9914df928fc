// Writes that fail as on a full disk, without a small disk and also for the
// superuser: while a FileSizeLimit lives, no file of the process may grow past
// its size, and a write past it fails with EFBIG ("File too large") instead of
// ending the process with SIGXFSZ.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes) {
        getrlimit(RLIMIT_FSIZE, &earlier_);
        earlierAction_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = earlier_;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &earlier_);
        signal(SIGXFSZ, earlierAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit earlier_{};
    void (*earlierAction_)(int) = SIG_DFL;
};
