#include "stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "error.h"

namespace vorlan {

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    if (m_position >= m_data.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(count, m_data.size() - m_position);
    if (n != 0) std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    if (m_position > std::numeric_limits<std::size_t>::max() - count) throw StreamWriteError("Stream write error");
    const std::size_t end = static_cast<std::size_t>(m_position) + count;
    try {
        // A position behind the end leaves a gap of zero bytes, as the VCL's stream does.
        if (end > m_data.size()) {
            if (end > m_data.capacity()) m_data.reserve(std::max(end, m_data.capacity() + m_data.capacity() / 2));
            m_data.resize(end);
        }
    } catch (const std::bad_alloc&) {
        throw StreamWriteError("Stream write error");
    } catch (const std::length_error&) {
        throw StreamWriteError("Stream write error");
    }
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = end;
}

void TMemoryStream::Clear() {
    std::vector<std::uint8_t>().swap(m_data);
    m_position = 0;
}

}  // namespace vorlan
