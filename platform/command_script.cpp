// Quoting for the command processors' scripts. In POSIX sh double quotes keep
// everything but '"', '\', '$' and '`', which a backslash makes plain. In a
// batch file double quotes keep every special character of cmd but '%' (which
// "%%" makes plain; '!' is plain as the scripts run without delayed
// expansion), and nothing can put a double quote or a line break inside them.
#include "platform/command_script.h"

namespace platform {

namespace {

std::string posixQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string batchQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '%') quoted += '%';
    }
    return quoted + '"';
}

}  // namespace

std::string unquotableReason(const std::string& text, CommandShell shell) {
    if (text.find('\0') != std::string::npos) return "it holds a NUL character";
    if (shell == CommandShell::PosixSh) return {};
    if (text.find('"') != std::string::npos) return "it holds a double quote, which a batch file cannot quote";
    if (text.find_first_of("\r\n") != std::string::npos) return "it holds a line break, which ends a batch file's line";
    return {};
}

std::string quotedArgument(const std::string& text, CommandShell shell) {
    if (shell == CommandShell::PosixSh) return posixQuoted(text);
    // A program reads backslashes before a double quote as escapes: the
    // closing quote after a folder's trailing backslash needs them doubled.
    size_t trailing = text.size() - (text.find_last_not_of('\\') + 1);
    return batchQuoted(text + std::string(trailing, '\\'));
}

std::string scriptChangeDirectory(const std::string& directory, CommandShell shell) {
    if (shell == CommandShell::PosixSh) return "cd " + posixQuoted(directory) + " || exit 1";
    // cd is cmd's own command and reads no backslash escapes. /d changes the
    // drive too, or a trainer folder on another drive would leave the script
    // in the wrong folder; the test stands on a line of its own because
    // Wine's cmd takes "cd ... || exit" as failed even when cd succeeded.
    return "cd /d " + batchQuoted(directory) + "\nif errorlevel 1 exit /b 1";
}

}  // namespace platform
