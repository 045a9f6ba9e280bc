#pragma once

#include <string>
#include <string_view>

// Text at the Windows API's edge: the program keeps UTF-8, the system takes and gives UTF-16.
namespace tressival::runtime::windows {

// UTF-16 for the system. A byte sequence that is not UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-8 from the system. An unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

} // namespace tressival::runtime::windows
