// Windows only: UTF-8 names of the program to the UTF-16 ones of the system's
// wide functions, and back.
#pragma once

#include <string>
#include <string_view>

namespace vorlan::platform::windows {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace vorlan::platform::windows
