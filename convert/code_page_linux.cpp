// The ANSI code page without Windows: a setting, Windows-1252 by default,
// converted through the generated tables.
#include "convert/code_page.h"

#include <atomic>

#include "convert/private/code_page_tables.h"
#include "convert/error.h"

namespace vorlan {

namespace {

std::atomic<const detail::CodePageTable*> g_chosen{nullptr};

const detail::CodePageTable& currentTable() {
    if (const auto* chosen = g_chosen.load(std::memory_order_acquire)) return *chosen;
    static const detail::CodePageTable& windows1252 = *detail::codePageTable(1252);
    return windows1252;
}

}  // namespace

unsigned ansiCodePage() { return currentTable().number(); }

void useAnsiCodePage(unsigned number) {
    const auto* table = detail::codePageTable(number);
    if (table == nullptr) throw codePageError(std::to_string(number), "useAnsiCodePage");
    g_chosen.store(table, std::memory_order_release);
}

namespace detail {

std::size_t decodeAnsi(std::string_view bytes, char* out) { return currentTable().decode(bytes, out); }

char* encodeAnsi(std::uint32_t codePoint, char* out) { return currentTable().encode(codePoint, out); }

}  // namespace detail

}  // namespace vorlan
