// The text of the command processor's scripts that the workbench writes: one
// argument quoted, and the line that changes the directory. The rules of both
// processors are here, POSIX sh and cmd.exe reading a batch file, so that
// either can be checked on any system; the build's own is the default.
#pragma once

#include <string>

namespace platform {

enum class CommandShell { PosixSh, WindowsBatch };
#ifdef _WIN32
constexpr CommandShell NativeShell = CommandShell::WindowsBatch;
#else
constexpr CommandShell NativeShell = CommandShell::PosixSh;
#endif

// Why the text cannot stand quoted in a script line (for the log); empty when
// it can.
std::string unquotableReason(const std::string& text, CommandShell shell = NativeShell);
// The text as one argument of a program that a script line starts, in double
// quotes with whatever the command processor (and on Windows the program's
// reading of its command line) would take specially escaped. Only for text
// whose unquotableReason is empty.
std::string quotedArgument(const std::string& text, CommandShell shell = NativeShell);
// The script lines that make the directory current and end the script when
// it cannot. Only for a directory whose unquotableReason is empty.
std::string scriptChangeDirectory(const std::string& directory, CommandShell shell = NativeShell);

}  // namespace platform
