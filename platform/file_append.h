// Appending a piece of text to a file that other processes append to at the
// same time: several copies of the program started from one folder (as match
// managers start them) share its game file and its debug log. The piece goes
// onto the end of the file in one write through a handle that can only append
// (O_APPEND; append-only access on Windows), while the copies take turns
// through a lock on one byte of the file that the Linux program and the
// Windows program under Wine both see, so that no other copy's piece can split
// it or overwrite it, wherever it stands when the file grows. The program never
// waits on such a file: a FIFO at the name that has no reader, or cannot take
// the piece at once, is passed over as a file that cannot be written is.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

enum class AppendPlace {
    AtEnd,
    // The piece starts a line: when the file ends inside a line (what a copy
    // stopped in the middle of its write left), a line end goes first.
    LineStart,
};

enum class AppendResult {
    Appended,
    NotOpened,  // the file could not be opened or made; nothing was written
    Failed,     // the write failed (or a pipe took part of it only); what of it reached the file is
                // taken back where the system allows
};

// Appends the text, its lines ended by '\n', in the line ends of the system's
// text files (CR LF on Windows), making the file when it is not there. The
// error names the call that failed.
AppendResult appendText(const std::string& path, const std::string& text, AppendPlace place, SystemError& error);

}  // namespace platform
