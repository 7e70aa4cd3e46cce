/*
 * Copies the file's version resource into memory, then makes two lookups in it: the translation
 * table, whose first entry names a string block, and FileVersion inside that block. A step that
 * fails gives an empty string, not nullopt.
 */
#include "platform/version_record.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "platform/private/wide_windows.h"

namespace vorlan::platform {

std::optional<std::string> readFileVersion(const std::string& fileName) {
    const std::wstring name = windows::widen(fileName);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0) return std::string();
    std::vector<unsigned char> record(size);
    if (!::GetFileVersionInfoW(name.c_str(), 0, size, record.data())) return std::string();

    void* table = nullptr;
    UINT tableSize = 0;
    if (!::VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", &table, &tableSize) || table == nullptr ||
        tableSize < sizeof(DWORD))
        return std::string();
    // The first entry: the language in the low 16 bits, the code page in the high.
    const DWORD translation = *static_cast<const DWORD*>(table);
    wchar_t path[64];
    // A translation of 0x04B00409 gives \StringFileInfo\040904B0\FileVersion: language first, then
    // code page, four hex digits each.
    std::swprintf(path, 64, L"\\StringFileInfo\\%04X%04X\\FileVersion", translation & 0xFFFF, translation >> 16);

    void* value = nullptr;
    UINT length = 0;
    // `value` points into `record`, so the buffer must live until the text is narrowed.
    if (!::VerQueryValueW(record.data(), path, &value, &length) || value == nullptr || length == 0) return std::string();
    const auto* text = static_cast<const wchar_t*>(value);
    std::size_t characters = 0;
    while (characters < 256 && characters < length && text[characters] != L'\0') ++characters;
    return windows::narrow(std::wstring_view(text, characters));
}

}  // namespace vorlan::platform
