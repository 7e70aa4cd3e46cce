// Byte streams: the in-memory stream through which OBJ text reaches the preview
// reader, and the interface the reader reads from.
#pragma once

#include <cstddef>
#include <cstdint>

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

// A growable in-memory stream (the VCL's TMemoryStream). Large contents live in
// huge-page blocks (see block_memory.h): a whole model's text passes through here, and
// fresh memory is slow to touch the first time.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    TMemoryStream(TMemoryStream&& other) noexcept;
    TMemoryStream& operator=(TMemoryStream&& other) noexcept;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return m_position; }
    void SetPosition(std::uint64_t position) override { m_position = position; }
    std::uint64_t Size() const override { return m_size; }

    // Size 0, position 0, memory released.
    void Clear();
    // Reserves room for `bytes` without changing size or position. Throws
    // StreamWriteError when the memory cannot be had.
    void Reserve(std::size_t bytes);
    // Reserve, with the first `resident` bytes of the room faulted in now
    // (Linux), so that another thread pays for fresh memory before the writer
    // needs it. Not safe to call while another thread uses the stream.
    void Reserve(std::size_t bytes, std::size_t resident);
    const std::uint8_t* Data() const { return m_data; }

    // Writing in place, without a copy: BeginWrite returns room for `count`
    // bytes at the position; the caller fills the first `written` of them and
    // calls EndWrite(written), which grows the stream and moves the position
    // as Write would have. Throws StreamWriteError like Write.
    std::uint8_t* BeginWrite(std::size_t count);
    void EndWrite(std::size_t written);

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::uint64_t m_position = 0;
};

}  // namespace vorlan
