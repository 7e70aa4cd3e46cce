#include "convert/fields.h"

#include "convert/text_detail.h"

namespace vorlan {

namespace detail {

FieldCursor::FieldCursor(std::string_view line) : m_line(line) {}

bool FieldCursor::next(std::string_view& field) {
    const char* const begin = m_line.data();
    const char* end = begin + m_line.size();
    const char* p = begin + m_pos;
    // Separators are U+0001..U+0020; a U+0000 ends the line.
    while (p < end && static_cast<unsigned char>(*p) <= 0x20) {
        if (*p == '\0') {
            m_line = m_line.substr(0, static_cast<std::size_t>(p - begin));
            m_pos = m_line.size();
            return false;
        }
        ++p;
    }
    if (p >= end) {
        m_pos = m_line.size();
        return false;
    }
    if (*p != '"') {
        const char* const start = p;
        while (p < end && static_cast<unsigned char>(*p) > 0x20) ++p;
        field = std::string_view(start, static_cast<std::size_t>(p - start));
        m_pos = static_cast<std::size_t>(p - begin);
        return true;
    }
    // A quoted field ends at the next quote not followed by another; "" stands
    // for one quote. Without a closing quote it runs to the end of the line.
    const char* const start = ++p;
    const char* copied = start;  // text before this point is in m_scratch
    bool unescaped = false;
    for (; p < end; ++p) {
        if (*p == '\0') {
            end = p;
            m_line = m_line.substr(0, static_cast<std::size_t>(p - begin));
            break;
        }
        if (*p != '"') continue;
        if (p + 1 < end && p[1] == '"') {
            if (!unescaped) m_scratch.clear();
            m_scratch.append(copied, static_cast<std::size_t>(p + 1 - copied));
            unescaped = true;
            copied = p + 2;
            ++p;
            continue;
        }
        break;
    }
    const char* const stop = p;
    if (unescaped) {
        m_scratch.append(copied, static_cast<std::size_t>(stop - copied));
        field = m_scratch;
    } else {
        field = std::string_view(start, static_cast<std::size_t>(stop - start));
    }
    m_pos = static_cast<std::size_t>((stop < end ? stop + 1 : end) - begin);
    return true;
}

}  // namespace detail

std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    detail::FieldCursor cursor(line);
    std::string_view field;
    while (cursor.next(field)) fields.emplace_back(field);
    return fields;
}

}  // namespace vorlan
