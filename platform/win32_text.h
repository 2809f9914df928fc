// Text at the Windows system boundary. The program keeps every path as UTF-8
// text, as the POSIX side does; the wide-character calls of Windows take
// UTF-16, so that a folder named in any script can be used, whatever the
// system's code page.
#pragma once

#ifdef _WIN32

#include <string>

namespace platform {

// UTF-8 text as UTF-16. Text that is not UTF-8 is read in the system's code
// page: settings files and interfaces of the time before paths were UTF-8
// hold such names.
std::wstring wideText(const std::string& text);
// UTF-16 text from the system as UTF-8.
std::string utf8Text(const std::wstring& text);
// A path for the wide-character file calls. An absolute path too long for
// the plain form gets the "\\?\" prefix, which lifts the limit of 260
// characters.
std::wstring widePath(const std::string& path);

}  // namespace platform

#endif
