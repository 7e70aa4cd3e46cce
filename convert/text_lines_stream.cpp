#include "text_lines_stream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "error.h"
#include "line_storage.h"
#include "text_detail.h"

namespace vorlan {

namespace {

constexpr std::uintptr_t kReleaseStep = std::uintptr_t(8) << 20;
constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;

// True when every line's text lies at a higher address than the one before
// it: the text behind a reading position is then never needed again.
bool linesInAddressOrder(const LineList::Storage& storage) {
    const char* previous = nullptr;
    for (const LineSpan& span : storage.lines) {
        if (span.data() < previous) return false;
        previous = span.data();
    }
    return true;
}

void giveBack(std::uintptr_t from, std::uintptr_t to) {
    from = (from + kPage - 1) & ~(kPage - 1);
    to &= ~(kPage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

TTextLinesStream::TTextLinesStream(const LineList& lines) : m_lines(&lines) {}

TTextLinesStream::TTextLinesStream(LineList&& lines) : m_owned(std::move(lines)), m_lines(&m_owned) {
    const auto* storage = LineListAccess::storage(std::as_const(m_owned));
    // Only blocks this list alone holds may be given back.
    bool alone = storage != nullptr;
    if (alone)
        for (const auto& block : storage->blocks) alone = alone && block.use_count() == 1;
    m_release = alone && linesInAddressOrder(*storage);
    if (m_release && !storage->lines.empty()) m_releasedText = reinterpret_cast<std::uintptr_t>(storage->lines[0].data());
}

TTextLinesStream::~TTextLinesStream() = default;

void TTextLinesStream::releaseBehind(std::size_t line) {
    const auto* storage = LineListAccess::storage(*m_lines);
    const auto text = reinterpret_cast<std::uintptr_t>(storage->lines[line].data());
    if (text - m_releasedText >= kReleaseStep) {
        // Within one block, the pages between the last line given back and this one.
        for (const auto& block : storage->blocks) {
            const auto begin = reinterpret_cast<std::uintptr_t>(block->data());
            const auto end = begin + block->capacity();
            if (text < begin || text >= end) continue;
            giveBack(std::max(begin, m_releasedText), text);
        }
        m_releasedText = text;
    }
    if ((line - m_releasedLines) * sizeof(LineSpan) >= kReleaseStep) {
        const auto* entries = storage->lines.data();
        giveBack(reinterpret_cast<std::uintptr_t>(entries + m_releasedLines),
                 reinterpret_cast<std::uintptr_t>(entries + line));
        m_releasedLines = line;
    }
}

std::size_t TTextLinesStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    char* const limit = out + count;
    const auto* storage = LineListAccess::storage(*m_lines);
    const std::size_t lines = storage != nullptr ? storage->lines.size() : 0;
    while (out < limit) {
        if (m_pendingAt < m_pending.size()) {
            const std::size_t n = std::min(m_pending.size() - m_pendingAt, static_cast<std::size_t>(limit - out));
            std::memcpy(out, m_pending.data() + m_pendingAt, n);
            out += n;
            m_pendingAt += n;
            continue;
        }
        if (m_next >= lines) break;
        const std::string_view line = storage->lines[m_next].view();
        if (m_release) releaseBehind(m_next);
        ++m_next;
        // The encoding is never longer than the line, plus CR LF.
        if (static_cast<std::size_t>(limit - out) >= line.size() + 2) {
            out = detail::encodeLine(line, out);
            continue;
        }
        m_pending.resize(line.size() + 2);
        m_pending.resize(static_cast<std::size_t>(detail::encodeLine(line, m_pending.data()) - m_pending.data()));
        m_pendingAt = 0;
    }
    const auto n = static_cast<std::size_t>(out - static_cast<char*>(buffer));
    m_position += n;
    return n;
}

void TTextLinesStream::Write(const void*, std::size_t) { throw StreamWriteError("Stream write error"); }

void TTextLinesStream::SetPosition(std::uint64_t position) {
    if (position < m_position) {
        if (m_release) throw Error("Stream read error");
        m_next = 0;
        m_pending.clear();
        m_pendingAt = 0;
        m_position = 0;
    }
    char skip[4096];
    while (m_position < position)
        if (Read(skip, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof skip, position - m_position))) == 0) break;
}

std::uint64_t TTextLinesStream::Size() const {
    // What is already read, what is waiting, and the lines still to come:
    // exact also once the lines behind have been given back.
    if (m_size != ~std::uint64_t(0)) return m_size;
    std::uint64_t size = m_position + (m_pending.size() - m_pendingAt);
    std::string scratch;
    for (std::size_t i = m_next; i < m_lines->size(); ++i) {
        const std::string_view line = (*m_lines)[i];
        scratch.resize(line.size() + 2);
        size += static_cast<std::uint64_t>(detail::encodeLine(line, scratch.data()) - scratch.data());
    }
    return m_size = size;
}

}  // namespace vorlan
