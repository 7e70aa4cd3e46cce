// Byte streams: the in-memory stream through which OBJ text reaches the preview
// reader, and the interface the reader reads from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlan {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to `count` bytes at the position and moves behind them; returns
    // how many were read (0 at the end).
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // Writes all bytes at the position (growing the stream) and moves behind them.
    // Throws StreamWriteError when not all bytes can be written.
    virtual void write(const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t position() const = 0;
    virtual void setPosition(std::uint64_t position) = 0;
    virtual std::uint64_t size() const = 0;
};

// A growable in-memory stream (the VCL's MemoryStream). Large contents live in
// huge-page blocks (see block_memory.h): a whole model's text passes through here, and
// fresh memory is slow to touch the first time.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    MemoryStream(MemoryStream&& other) noexcept;
    MemoryStream& operator=(MemoryStream&& other) noexcept;

    std::size_t read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::uint64_t position() const override { return m_position; }
    void setPosition(std::uint64_t position) override { m_position = position; }
    std::uint64_t size() const override { return m_size; }

    // Size 0, position 0, memory released.
    void clear();
    // Reserves room for `bytes` without changing size or position. Throws
    // StreamWriteError when the memory cannot be had.
    void reserve(std::size_t bytes);
    // Reserve, with the first `resident` bytes of the room faulted in now
    // (Linux), so that another thread pays for fresh memory before the writer
    // needs it. Not safe to call while another thread uses the stream.
    void reserve(std::size_t bytes, std::size_t resident);
    const std::uint8_t* data() const { return m_data; }

    // Writing in place, without a copy: beginWrite returns room for `count`
    // bytes at the position; the caller fills the first `written` of them and
    // calls endWrite(written), which grows the stream and moves the position
    // as Write would have. Throws StreamWriteError like Write.
    std::uint8_t* beginWrite(std::size_t count);
    void endWrite(std::size_t written);

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::uint64_t m_position = 0;
};

}  // namespace vorlan
