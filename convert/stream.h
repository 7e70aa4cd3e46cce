// Byte streams: the in-memory stream through which OBJ text reaches the preview
// reader, and the interface the reader reads from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlan {

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes at the position and moves behind them; returns
    // how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes all bytes at the position (growing the stream) and moves behind them.
    // Throws StreamWriteError when not all bytes can be written.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual void SetPosition(std::uint64_t position) = 0;
    virtual std::uint64_t Size() const = 0;
};

// A growable in-memory stream (the VCL's TMemoryStream).
class TMemoryStream final : public TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return m_position; }
    void SetPosition(std::uint64_t position) override { m_position = position; }
    std::uint64_t Size() const override { return m_data.size(); }

    // Size 0, position 0, memory released.
    void Clear();
    // Reserves room for `bytes` without changing size or position.
    void Reserve(std::size_t bytes) { m_data.reserve(bytes); }
    const std::uint8_t* Data() const { return m_data.data(); }

private:
    std::vector<std::uint8_t> m_data;
    std::uint64_t m_position = 0;
};

}  // namespace vorlan
