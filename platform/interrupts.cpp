// Interrupts caught into a stop: POSIX signal handlers and the Win32 console
// control handler. A handler may only touch lock-free atomics, so the stop and
// the interrupt that raised it are the one state here, kept for the process.
#include "platform/interrupts.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#endif

namespace platform {

namespace {

enum class Interrupt : int { None, Sigint, Sigterm, Sighup, Sigquit, Sigpipe, CtrlC, CtrlBreak, ConsoleClosing };

std::atomic<bool> interruptStop{false};
std::atomic<int> firstInterrupt{int(Interrupt::None)};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the interrupt handlers need lock-free atomics");

// Answers whether the stop was up already.
bool raiseStop(Interrupt kind) {
    int none = int(Interrupt::None);
    firstInterrupt.compare_exchange_strong(none, int(kind));
    return interruptStop.exchange(true);
}

#ifdef _WIN32

Interrupt interruptOfEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT: return Interrupt::CtrlC;
    case CTRL_BREAK_EVENT: return Interrupt::CtrlBreak;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return Interrupt::ConsoleClosing;
    default: return Interrupt::None;
    }
}

// Runs on a thread of its own. When the console closes, the system ends the
// process as soon as this returns (and some seconds later in any case), so it
// waits there while the program cleans up and ends itself.
BOOL WINAPI onConsoleControl(DWORD event) {
    Interrupt kind = interruptOfEvent(event);
    if (kind == Interrupt::None) return FALSE;
    bool again = raiseStop(kind);
    if (kind == Interrupt::ConsoleClosing)
        for (;;) Sleep(INFINITE);
    return again ? FALSE : TRUE;  // a second key press ends the program at once
}

bool installHandlers() { return SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0; }

#else

Interrupt interruptOfSignal(int signal) {
    switch (signal) {
    case SIGINT: return Interrupt::Sigint;
    case SIGHUP: return Interrupt::Sighup;
    case SIGQUIT: return Interrupt::Sigquit;
    case SIGPIPE: return Interrupt::Sigpipe;
    default: return Interrupt::Sigterm;
    }
}

extern "C" void onSignal(int signal) { raiseStop(interruptOfSignal(signal)); }

// A signal that the program was started to ignore (a background run of a
// script, nohup) stays ignored. Restarted system calls keep a read or write
// under way from failing for the interrupt alone. The handler is reset once
// taken, so that a second signal ends the program as the system would have;
// but a closed pipe raises SIGPIPE again at every later write, the program's
// own last words among them, which must not end it before it has cleaned up:
// that handler stays, and the writes fail with EPIPE.
bool catchSignal(int signal) {
    struct sigaction earlier = {};
    if (sigaction(signal, nullptr, &earlier) != 0) return false;
    if (earlier.sa_handler == SIG_IGN) return true;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | (signal == SIGPIPE ? 0 : SA_RESETHAND);
    return sigaction(signal, &action, nullptr) == 0;
}

// A closed terminal (SIGHUP), the quit key (SIGQUIT) and a closed output pipe
// (SIGPIPE) end a run as SIGINT and SIGTERM do.
bool installHandlers() {
    bool ok = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ok = catchSignal(signal) && ok;
    return ok;
}

#endif

}  // namespace

const std::atomic<bool>& catchInterrupts() {
    static const bool installed = installHandlers();
    (void)installed;
    return interruptStop;
}

const char* interruptName() {
    switch (Interrupt(firstInterrupt.load())) {
    case Interrupt::Sigint: return "SIGINT";
    case Interrupt::Sigterm: return "SIGTERM";
    case Interrupt::Sighup: return "SIGHUP";
    case Interrupt::Sigquit: return "SIGQUIT";
    case Interrupt::Sigpipe: return "SIGPIPE";
    case Interrupt::CtrlC: return "Ctrl+C";
    case Interrupt::CtrlBreak: return "Ctrl+Break";
    case Interrupt::ConsoleClosing: return "the console's closing";
    case Interrupt::None: break;
    }
    return nullptr;
}

#ifndef _WIN32

// Tried again and again without waiting, the stop looked at in between: a
// waiting open could take a signal between the look and the wait, and hold
// the run until a second one. The pause between the tries is cut short by a
// signal too.
int openWaitingForReader(const char* path, int flags) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISFIFO(info.st_mode)) return open(path, flags);
    for (;;) {
        int fd = open(path, flags | O_NONBLOCK);
        if (fd >= 0) {
            // Writes to the FIFO wait for its reader as a redirection's do.
            if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) return -1;
        if (interruptStop.load()) {
            errno = EINTR;
            return -1;
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

#endif

int interruptExitStatus() {
    switch (Interrupt(firstInterrupt.load())) {
    case Interrupt::Sigint:
    case Interrupt::CtrlC:
    case Interrupt::CtrlBreak: return 128 + 2;
    case Interrupt::Sigterm:
    case Interrupt::ConsoleClosing: return 128 + 15;
    case Interrupt::Sighup: return 128 + 1;
    case Interrupt::Sigquit: return 128 + 3;
    case Interrupt::Sigpipe: return 128 + 13;
    case Interrupt::None: break;
    }
    return 0;
}

}  // namespace platform
