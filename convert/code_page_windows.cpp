// The ANSI code page on Windows: the system's (GetACP) unless the setting
// overrides it, converted by the platform: MultiByteToWideChar and
// WideCharToMultiByte without flags, so a character the code page cannot
// hold is written as its best-fit substitute or the default character "?".
#include "convert/code_page.h"

#ifndef NOMINMAX
#define NOMINMAX  // windows.h then leaves std::min and std::max alone; MinGW's C++ headers may have set it
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "convert/private/code_page_tables.h"
#include "convert/error.h"

namespace vorlan {

namespace {

std::atomic<unsigned> g_chosen{0};

unsigned current() {
    const unsigned chosen = g_chosen.load(std::memory_order_relaxed);
    return chosen != 0 ? chosen : GetACP();
}

// The platform converts at most INT_MAX bytes at a time, and a piece must not
// end inside a character: pieces end after a byte below 0x40, which no
// ANSI code page uses inside a character of several bytes.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

std::size_t pieceEnd(std::string_view bytes) {
    if (bytes.size() <= kPieceBytes) return bytes.size();
    for (std::size_t end = kPieceBytes; end > 0; --end)
        if (static_cast<unsigned char>(bytes[end - 1]) < 0x40) return end;
    return kPieceBytes;
}

}  // namespace

unsigned ansiCodePage() { return current(); }

void useAnsiCodePage(unsigned number) {
    if (!IsValidCodePage(number))
        throw codePageError(std::to_string(number), "useAnsiCodePage");
    g_chosen.store(number, std::memory_order_relaxed);
}

namespace detail {

std::size_t decodeAnsi(std::string_view bytes, char* out) {
    char* const start = out;
    thread_local std::vector<wchar_t> wide;
    const unsigned codePage = current();
    while (!bytes.empty()) {
        const std::size_t size = pieceEnd(bytes);
        // One byte gives at most one UTF-16 unit.
        wide.resize(size);
        const int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(size), wide.data(),
                                              static_cast<int>(size));
        for (int i = 0; i < units; ++i) {
            std::uint32_t unit = wide[static_cast<std::size_t>(i)];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
                const std::uint32_t next = wide[static_cast<std::size_t>(i) + 1];
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                    ++i;
                }
            }
            out = putUtf8(out, unit);
        }
        bytes.remove_prefix(size);
    }
    return static_cast<std::size_t>(out - start);
}

char* encodeAnsi(std::uint32_t codePoint, char* out) {
    wchar_t units[2];
    int count = 1;
    if (codePoint >= 0x10000) {
        units[0] = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<wchar_t>(codePoint);
    }
    char bytes[16];
    const int size = WideCharToMultiByte(current(), 0, units, count, bytes, sizeof bytes, nullptr, nullptr);
    // The callers' room is the character's UTF-8 size.
    const int room = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    if (size <= 0 || size > room) {
        *out++ = '?';
        return out;
    }
    std::memcpy(out, bytes, static_cast<std::size_t>(size));
    return out + size;
}

}  // namespace detail

}  // namespace vorlan
