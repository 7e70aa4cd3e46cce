#include "convert/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/line_storage.h"
#include "convert/text_detail.h"
#include "platform/memory.h"
#include "platform/replace_file.h"

namespace vorlan {

namespace {

// Finds where the text ends at a zero character: a zero byte, or in UTF-16 a
// zero code unit. Fed the bytes as they arrive; remembers how far it looked.
class ZeroFinder {
public:
    // Looks at [0, used); true once the end is known.
    bool look(const unsigned char* bytes, std::size_t used, bool complete) {
        if (found) return true;
        if (m_marking == Marking::Undecided) {
            m_marking = markingOf(bytes, used, complete);
            if (m_marking == Marking::Undecided) return false;
            m_next = m_marking == Marking::Utf16 ? 2 : 0;
        }
        if (m_marking == Marking::Utf16) {
            for (; m_next + 1 < used; m_next += 2) {
                if (bytes[m_next] == 0 && bytes[m_next + 1] == 0) return stopAt(m_next);
            }
            return false;
        }
        if (m_next < used) {
            if (const void* zero = std::memchr(bytes + m_next, 0, used - m_next))
                return stopAt(static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes));
            m_next = used;
        }
        return false;
    }
    // A UTF-8 file's text is judged whole (one invalid byte anywhere empties
    // it), so its reading cannot stop at the zero byte.
    bool endsReading() const { return found && m_marking != Marking::Utf8; }

    bool found = false;
    std::size_t offset = 0;

private:
    bool stopAt(std::size_t at) {
        found = true;
        offset = at;
        return true;
    }
    Marking m_marking = Marking::Undecided;
    std::size_t m_next = 0;
};

std::shared_ptr<ByteBlock> readWholeFile(const std::string& fileName, ZeroFinder& zero) {
    platform::FileStatus info;
    platform::InputFile file = detail::openTextFile(fileName, info);
    const bool regular = info.kind == platform::FileKind::Regular;
    std::size_t capacity = regular ? static_cast<std::size_t>(info.size) : 0;
    auto block = std::make_shared<ByteBlock>(capacity + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == block->capacity()) {
            if (!regular && used > kMaxStreamedInput)
                throw openError(fileName, "It is no regular file and goes on past " +
                                                  std::to_string(kMaxStreamedInput) +
                                                  " bytes, the most this program reads from one");
            // The file grew while it was read, or is no regular file: keep reading to its end.
            std::size_t grown = std::max<std::size_t>(block->capacity() * 2, 64 * 1024);
            if (!regular) grown = std::min<std::size_t>(grown, kMaxStreamedInput + 1);
            auto bigger = std::make_shared<ByteBlock>(grown);
            std::memcpy(bigger->data(), block->data(), used);
            block = std::move(bigger);
        }
        std::error_code error;
        const std::size_t n = file.read(block->data() + used, block->capacity() - used, error);
        if (error) throw openError(fileName, error);
        if (n == 0) break;
        used += n;
        // Past a zero character nothing more belongs to the text.
        if (zero.look(reinterpret_cast<const unsigned char*>(block->data()), used, false) && zero.endsReading()) break;
    }
    zero.look(reinterpret_cast<const unsigned char*>(block->data()), used, true);
    block->used = used;
    return block;
}

void readInto(LineList& lines, const std::string& fileName, bool normalise, TextReadNotes* notes) {
    ZeroFinder zero;
    auto block = readWholeFile(fileName, zero);
    LineList fresh;
    const bool valid = detail::decodeTextBlock(LineListAccess::storage(fresh), std::move(block), normalise);
    lines = std::move(fresh);
    if (notes == nullptr) return;
    *notes = {};
    notes->invalidUtf8AfterBom = !valid;
    notes->endedAtZeroByte = valid && zero.found;
    notes->zeroByteOffset = zero.offset;
}

// Encodes the lines in pieces through one reused buffer into `sink`.
void encodeInPieces(const LineList& lines, const TextSink& sink) {
    constexpr std::size_t kBufferSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    char* out = buffer.get();
    char* const limit = buffer.get() + kBufferSize;
    const auto* storage = LineListAccess::storage(lines);
    const std::size_t count = storage != nullptr ? storage->lines.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = storage->lines[i].view();
        if (static_cast<std::size_t>(limit - out) < line.size() + 2) {
            sink(std::string_view(buffer.get(), static_cast<std::size_t>(out - buffer.get())));
            out = buffer.get();
            if (line.size() + 2 > kBufferSize) {
                std::string big(line.size() + 2, '\0');
                char* bigEnd = detail::encodeLine(line, big.data());
                sink(std::string_view(big.data(), static_cast<std::size_t>(bigEnd - big.data())));
                continue;
            }
        }
        out = detail::encodeLine(line, out);
    }
    sink(std::string_view(buffer.get(), static_cast<std::size_t>(out - buffer.get())));
}

// The error a failed step of a replacement is told as.
[[noreturn]] void throwFailure(const std::string& fileName, const platform::ReplaceFailure& failure) {
    if (failure.step == platform::ReplaceFailure::Step::Write) throw writeError(fileName, failure.error);
    throw createError(fileName, failure.error);
}

}  // namespace

namespace detail {

platform::InputFile openTextFile(const std::string& fileName, platform::FileStatus& info) {
    std::error_code error;
    platform::InputFile file = platform::InputFile::open(fileName, error);
    if (error) throw openError(fileName, error);
    info = file.status(error);
    if (error) throw openError(fileName, error);
    if (info.kind == platform::FileKind::Folder) throw openError(fileName, EISDIR);
    if (info.kind == platform::FileKind::Regular) {
        const std::uint64_t holdable = platform::holdableBytes();
        if (info.size >= holdable)
            throw openError(fileName, "The file is " + std::to_string(info.size) +
                                          " bytes, more than this program can hold (" + std::to_string(holdable) +
                                          " bytes)");
    }
    return file;
}

void readNormalisedTextLines(LineList& lines, const std::string& fileName, TextReadNotes* notes) {
    readInto(lines, fileName, /*normalise=*/true, notes);
}

}  // namespace detail

void readTextLines(LineList& lines, const std::string& fileName, TextReadNotes* notes) {
    readInto(lines, fileName, /*normalise=*/false, notes);
}

void writeTextLines(const LineList& lines, Stream& stream) {
    auto* memory = dynamic_cast<MemoryStream*>(&stream);
    if (memory == nullptr) {
        std::string bytes;
        encodeTextLines(lines, bytes);
        stream.write(bytes.data(), bytes.size());
        return;
    }
    // Straight into the stream's memory: a whole model's text is then touched
    // once instead of being built in a string and copied.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) bound += lines[i].size() + 2;
    char* const start = reinterpret_cast<char*>(memory->beginWrite(bound));
    char* p = start;
    for (std::size_t i = 0; i < lines.size(); ++i) p = detail::encodeLine(lines[i], p);
    memory->endWrite(static_cast<std::size_t>(p - start));
}

void writeTextLines(const LineList& lines, const std::string& fileName) {
    writeTextFile(fileName, [&](const TextSink& sink) { encodeInPieces(lines, sink); });
}

void writeTextFile(const std::string& fileName, const TextProducer& produce) {
    // The temporary is removed with `replacement` when anything below throws,
    // `produce` included, so the old file stays whole.
    platform::FileReplacement replacement(fileName);
    platform::ReplaceFailure failure;
    if (!replacement.begin(failure)) throwFailure(fileName, failure);
    produce([&](std::string_view bytes) {
        if (!replacement.write(bytes, failure)) throwFailure(fileName, failure);
    });
    if (!replacement.commit(failure)) throwFailure(fileName, failure);
}

void writeFileBytes(std::string_view bytes, const std::string& fileName) {
    writeTextFile(fileName, [bytes](const TextSink& sink) { sink(bytes); });
}

}  // namespace vorlan
