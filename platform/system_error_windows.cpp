/*
 * Wraps GetLastError's value in the system category, and later picks the text source by that
 * category.
 */
#include "platform/system_error.h"

#include <windows.h>

#include <cstring>

#include "platform/private/wide_windows.h"

namespace vorlan::platform {

std::error_code lastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

std::string errorText(const std::error_code& error) {
    // Codes from errnoError hold errno values, which Windows numbers differently, so
    // FormatMessageW would describe another failure.
    if (error.category() != std::system_category()) return std::strerror(error.value());
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast.
    const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(error.value()), 0,
                                        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (size == 0 || text == nullptr) return "Windows error " + std::to_string(error.value());
    std::wstring_view words(text, size);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
        words.remove_suffix(1);
    // `words` only views the system's buffer, so the copy must be made before LocalFree.
    std::string result = windows::narrow(words);
    ::LocalFree(text);
    return result;
}

}  // namespace vorlan::platform
