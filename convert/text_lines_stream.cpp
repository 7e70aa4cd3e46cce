/*
 * Serves a line list as a forward stream of encoded bytes, making the text only as it is read.
 * Reading encodes each line straight into the caller's buffer while it surely fits; otherwise the
 * line goes through a pending buffer that later reads drain first. A list handed over by move is
 * used up on the way: memory behind the reading position is given back in large steps, so such a
 * stream cannot go backwards. A borrowed list stays intact and can be read again from its start.
 */
#include "convert/text_lines_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "convert/error.h"
#include "convert/line_storage.h"
#include "convert/text_detail.h"
#include "platform/memory.h"

namespace vorlan {

namespace {

// Memory goes back only once at least 8 MiB have gathered, which keeps the system calls few.
constexpr std::uintptr_t kReleaseStep = std::uintptr_t(8) << 20;

// True when the lines that lie in [begin, end) follow each other upwards:
// the text behind a reading position is then never needed again.
bool linesInAddressOrder(const LineList::Storage& storage, const char* begin, const char* end) {
    const char* previous = begin;
    for (const LineSpan& span : storage.lines) {
        const char* const data = span.data();
        if (data < begin || data >= end) continue;
        // Equal addresses pass, so empty lines that share a position do no harm.
        if (data < previous) return false;
        previous = data;
    }
    return true;
}

void giveBack(std::uintptr_t from, std::uintptr_t to) {
    if (to > from) platform::discardPages(reinterpret_cast<void*>(from), to - from);
}

}  // namespace

// Only the address is kept, so the list must outlive the stream and stay unchanged meanwhile.
TextLinesStream::TextLinesStream(const LineList& lines) : m_lines(&lines) {}

TextLinesStream::TextLinesStream(LineList&& lines) : m_owned(std::move(lines)), m_lines(&m_owned) {
    const auto* storage = LineListAccess::storage(std::as_const(m_owned));
    if (storage == nullptr) return;
    // Set before the checks below: the line entries are given back even where the text has to
    // stay.
    m_releaseLines = true;
    // The text is given back only from the largest block (a file's text), and
    // only when this list alone holds it.
    const ByteBlock* largest = nullptr;
    for (const auto& block : storage->blocks)
        if (largest == nullptr || block->capacity() > largest->capacity()) largest = block.get();
    // A count above one means another holder still needs this text, so none of it may be
    // discarded.
    for (const auto& block : storage->blocks)
        if (block.get() == largest && block.use_count() != 1) largest = nullptr;
    if (largest == nullptr) return;
    const char* const begin = largest->data();
    const char* const end = begin + largest->capacity();
    if (!linesInAddressOrder(*storage, begin, end)) return;
    m_textBegin = reinterpret_cast<std::uintptr_t>(begin);
    m_textEnd = reinterpret_cast<std::uintptr_t>(end);
    m_releasedText = m_textBegin;
}

TextLinesStream::~TextLinesStream() = default;

// Called before `line` is encoded, so both ranges stop just short of its own text and entry. The
// subtraction cannot wrap, because the constructor accepted only lines in ascending address order.
void TextLinesStream::releaseBehind(std::size_t line) {
    const auto* storage = LineListAccess::storage(*m_lines);
    const auto text = reinterpret_cast<std::uintptr_t>(storage->lines[line].data());
    if (text >= m_textBegin && text < m_textEnd && text - m_releasedText >= kReleaseStep) {
        giveBack(m_releasedText, text);
        m_releasedText = text;
    }
    if ((line - m_releasedLines) * sizeof(*storage->lines.entries()) >= kReleaseStep) {
        const auto* entries = storage->lines.entries();
        giveBack(reinterpret_cast<std::uintptr_t>(entries + m_releasedLines),
                 reinterpret_cast<std::uintptr_t>(entries + line));
        m_releasedLines = line;
    }
}

std::size_t TextLinesStream::read(void* buffer, std::size_t count) {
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
        if (m_releaseLines) releaseBehind(m_next);
        ++m_next;
        // The encoding is never longer than the line, plus CR LF.
        if (static_cast<std::size_t>(limit - out) >= line.size() + 2) {
            out = detail::encodeLine(line, out);
            continue;
        }
        // With 2 bytes left, "abc" needs 5: it is encoded here, the next pass hands out "ab", and
        // the following read starts with "c" and CR LF. The second resize drops the unused tail,
        // as multi-byte characters shrink when encoded.
        m_pending.resize(line.size() + 2);
        m_pending.resize(static_cast<std::size_t>(detail::encodeLine(line, m_pending.data()) - m_pending.data()));
        m_pendingAt = 0;
    }
    const auto n = static_cast<std::size_t>(out - static_cast<char*>(buffer));
    // Counts bytes handed out; those still pending are left out, and size() adds them.
    m_position += n;
    return n;
}

void TextLinesStream::write(const void*, std::size_t) { throw writeError(); }

// Going back from 10000 to 5000 restarts at the first line and reads 4096 and then 904 bytes to
// skip them. A position past the end stops at the end without an error.
void TextLinesStream::setPosition(std::uint64_t position) {
    if (position < m_position) {
        if (m_releaseLines) throw Error("Stream read error");
        m_next = 0;
        m_pending.clear();
        m_pendingAt = 0;
        m_position = 0;
    }
    char skip[4096];
    while (m_position < position)
        if (read(skip, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof skip, position - m_position))) == 0) break;
}

std::uint64_t TextLinesStream::size() const {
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
    // The total does not depend on the position, so the kept value also holds after a rewind.
    return m_size = size;
}

}  // namespace vorlan
