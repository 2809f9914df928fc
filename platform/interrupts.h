// Interrupts of a console program (SIGINT, SIGTERM, SIGHUP of a closed
// terminal, SIGQUIT and SIGPIPE of a closed output pipe; on Windows Ctrl+C,
// Ctrl+Break and the closing of its console) turned into a stop that a long
// step looks at between its positions or games: the step ends early, its
// writers discard their temporary files, and the program ends with the
// interrupt's status. The handlers only raise the stop, which also ends the
// wait for a FIFO output's reader.
#pragma once

#include <atomic>

namespace platform {

// Catches the interrupts from now on (again calls change nothing) and answers
// the stop they raise. The first interrupt raises it; another one ends the
// program as the system would have, for a step that does not look.
const std::atomic<bool>& catchInterrupts();

// The interrupt that raised the stop, as messages name it ("SIGINT",
// "SIGTERM", "SIGHUP", "SIGQUIT", "SIGPIPE", "Ctrl+C", "Ctrl+Break", "the console's closing"); null while none has.
const char* interruptName();
// The exit status that says the program was interrupted: 128 plus the
// signal's number (130 for SIGINT and Ctrl+C or Ctrl+Break, 143 for SIGTERM
// and the console's closing, 129 for SIGHUP, 131 for SIGQUIT, 141 for
// SIGPIPE); 0 while no interrupt came.
int interruptExitStatus();

#ifndef _WIN32
// open() of a path for writing that, at a FIFO without a reader, waits for one
// as a shell's redirection does, but only until an interrupt raises the stop:
// then -1 with errno EINTR. A signal's handler cannot end a waiting open by
// itself, as the handlers restart the calls they interrupt.
int openWaitingForReader(const char* path, int flags);
#endif

}  // namespace platform
