// A line list: an ordered, unsorted list of text lines without line-break
// characters; duplicates and empty lines allowed. Lines are UTF-8 (lone UTF-16
// surrogates from a UTF-16 file are kept as their three-byte forms), so every
// rule that looks at characters up to U+007F works on the bytes directly.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

class LineList {
public:
    LineList();
    ~LineList();
    LineList(LineList&&) noexcept;
    LineList& operator=(LineList&&) noexcept;
    LineList(const LineList&);
    LineList& operator=(const LineList&);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The view stays valid until the list is changed.
    std::string_view operator[](std::size_t index) const;
    void replace(std::size_t index, std::string_view line);
    void append(std::string_view line);
    void clear();
    void reserve(std::size_t lines);

    // Internal representation, shared with the text reader and the converter,
    // which build lists without copying each line.
    struct Storage;

private:
    std::unique_ptr<Storage> m_storage;
    friend struct LineListAccess;
};

}  // namespace vorlan
