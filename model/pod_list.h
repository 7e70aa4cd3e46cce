// A growable contiguous array of trivially copyable elements. Unlike
// std::vector it never copies a large list into fresh memory to grow it: on
// Linux a large block is its own mapping, grown by moving its pages (mremap)
// and backed by huge pages where the system allows (convert/block_memory.h), so
// reading a big model faults each 2 MiB once (bench/model) and shrinking
// costs nothing.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "convert/block_memory.h"

namespace vorlan::model {

template <class T>
class PodList {
    static_assert(std::is_trivially_copyable_v<T>, "PodList holds plain data only");

public:
    PodList() = default;
    PodList(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& item : items) push_back(item);
    }
    PodList(const PodList& other) { *this = other; }
    PodList(PodList&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_bytes(other.m_bytes) {
        other.m_data = nullptr;
        other.m_size = other.m_bytes = 0;
    }
    PodList& operator=(const PodList& other) {
        if (this == &other) return *this;
        m_size = 0;
        reserve(other.m_size);
        if (other.m_size) std::memcpy(m_data, other.m_data, other.m_size * sizeof(T));
        m_size = other.m_size;
        return *this;
    }
    PodList& operator=(PodList&& other) noexcept {
        if (this == &other) return *this;
        freeBlock(m_data, m_bytes);
        m_data = other.m_data;
        m_size = other.m_size;
        m_bytes = other.m_bytes;
        other.m_data = nullptr;
        other.m_size = other.m_bytes = 0;
        return *this;
    }
    ~PodList() { freeBlock(m_data, m_bytes); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_bytes / sizeof(T); }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    // Appends and returns the new element's index.
    std::size_t push_back(const T& value) {
        if (m_size == capacity()) grow(m_size + 1);
        m_data[m_size] = value;
        return m_size++;
    }
    void clear() { m_size = 0; }
    void reserve(std::size_t count) {
        if (count > capacity()) setCapacity(count);
    }
    // Grows or shrinks; new elements are zero.
    void resize(std::size_t count) {
        reserve(count);
        if (count > m_size) std::memset(static_cast<void*>(m_data + m_size), 0, (count - m_size) * sizeof(T));
        m_size = count;
    }
    // Grows or shrinks without writing the new elements, for a caller that
    // writes each before it reads it: their memory is touched only then.
    void resizeForOverwrite(std::size_t count) {
        reserve(count);
        m_size = count;
    }
    // The elements [first, last) will not be read again: their memory goes back
    // to the system where it fills whole huge pages (those then read as zero).
    // Size and capacity stay.
    void discard(std::size_t first, std::size_t last) noexcept {
        if (last > m_size) last = m_size;
        if (first < last) discardBlockRange(m_data, m_bytes, first * sizeof(T), last * sizeof(T));
    }
    void shrink_to_fit() {
        if (capacity() > m_size) setCapacity(m_size);
    }

    friend bool operator==(const PodList& a, const PodList& b) {
        if (a.m_size != b.m_size) return false;
        for (std::size_t i = 0; i < a.m_size; ++i)
            if (!(a.m_data[i] == b.m_data[i])) return false;
        return true;
    }

private:
    void grow(std::size_t needed) {
        const std::size_t now = capacity();
        const std::size_t next = now < 16 ? 16 : now + now / 2;
        setCapacity(next < needed ? needed : next);
    }
    void setCapacity(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        std::size_t bytes = count * sizeof(T);
        m_data = static_cast<T*>(resizeBlock(m_data, m_bytes, m_size * sizeof(T), bytes));
        m_bytes = bytes;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_bytes = 0;  // the block's size, which need not be a multiple of sizeof(T)
};

}  // namespace vorlan::model
