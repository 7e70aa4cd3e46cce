/*
 * Turns the bytes of text files into lists of UTF-8 lines and writes such lists back as
 * Windows-1252 with CR LF ends. Reading loads the file into one block, picks the encoding from its
 * byte order mark and cuts the block into spans, which point into blocks the list keeps alive.
 * Writing encodes line by line into a string, a stream or a file; a regular file is built under a
 * temporary name and then renamed over the target. The helpers at the end split fields and work on
 * strings and paths, and the reading and writing code uses some of them itself.
 */
#include "text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "error.h"
#include "line_storage.h"
#include "text_detail.h"

namespace vorlan {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined
// stand for the C1 controls of the same value, so every byte round-trips.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one to four bytes and returns the position behind them; the caller must have the room.
// 0x20AC, for example, takes the third branch and gives E2 82 AC. Surrogate values are not refused
// here, which is what lets decodeUtf16 keep a lone one as three bytes.
char* putUtf8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Values below 0x80 and from 0xA0 to 0xFF are their own byte. Any other value is searched in the
// table, where the index gives the byte: 0x20AC sits at index 0 and becomes 0x80. What is not
// found becomes a question mark.
char toCp1252(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence.
bool isValidUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        // Eight bytes with no top bit set are plain ASCII and are skipped in one step. The copy
        // through memcpy allows any alignment.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        // The usual range is narrowed for four lead bytes: after E0 a second byte below A0 would
        // be overlong, after ED one above 9F would be a surrogate, after F0 one below 90 would be
        // overlong, and after F4 one above 8F would exceed U+10FFFF. The lead bytes C0 and C1 can
        // only start overlong forms, so they match no branch.
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // This must come before the checks below, which read up to p[length - 1].
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i)
            if (!isContinuation(p[i])) return false;
        p += length;
    }
    return true;
}

// Bits that findLineEnd adds to the caller's `flags` without clearing it, so the caller sets it to
// 0 for each line. They let cutLines skip the tab and decoding passes for lines that need neither.
enum : unsigned { kHighByte = 1, kTab = 2 };

// The first CR or LF in [p, end), or end; notes bytes >= 0x80 and tabs before it.
const char* findLineEnd(const char* p, const char* end, unsigned& flags) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stop = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        // The mask collects the top bit of each byte, which is the test for values >= 0x80.
        unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        unsigned tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
        if (stop != 0) {
            // Bytes from the break onwards belong to the break or to later lines and must not set
            // flags for this one. With the first break at byte 5, the mask is 0x1F and keeps bytes
            // 0 to 4.
            const unsigned before = (1u << __builtin_ctz(stop)) - 1;
            high &= before;
            tabs &= before;
        }
        if (high != 0) flags |= kHighByte;
        if (tabs != 0) flags |= kTab;
        if (stop != 0) return p + __builtin_ctz(stop);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\r' || c == '\n') return p;
        if (c >= 0x80) flags |= kHighByte;
        if (c == '\t') flags |= kTab;
    }
    return end;
}

std::size_t countLineBreaks(const char* p, const char* end) {
    // CR and LF are counted one by one, so a CR LF pair counts twice. The result is an upper bound
    // for the number of breaks, which is enough for reserving room.
    std::size_t count = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Byte counters (a match is -1, so subtracting counts it), summed before
    // any of them can overflow.
    while (end - p >= 16) {
        __m128i counters = _mm_setzero_si128();
        // A byte counter gains at most 1 per round, so 255 rounds are the most it can hold.
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counters = _mm_sub_epi8(counters, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        }
        // Adds up the sixteen counters as two 64-bit sums, one for each half, which the next
        // statement joins.
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < end; ++p) count += (*p == '\r' || *p == '\n') ? 1 : 0;
    return count;
}

// Cuts the decoded text [begin, end) into lines. The text lies in a block that
// this list owns alone, so normalising writes into it. With `cp1252` the bytes
// are Windows-1252 and lines holding bytes >= 0x80 are decoded into the arena;
// otherwise they are UTF-8 already and stay where they are.
void cutLines(LineList::Storage& storage, char* begin, char* end, bool cp1252, bool normalise) {
    // The text ends at the first zero byte, whatever follows it.
    if (const void* nul = std::memchr(begin, 0, static_cast<std::size_t>(end - begin)))
        end = static_cast<char*>(const_cast<void*>(nul));
    // Room for every line at once: growing the list would copy it again and again.
    storage.lines.reserve(storage.lines.size() + countLineBreaks(begin, end) + 1);
    char* pos = begin;
    // Text that ends in a break gives no extra empty line: "a\r\n" is one line, "a\r\n\r\n" is
    // two, the second of them empty.
    while (pos < end) {
        unsigned flags = 0;
        char* lineEnd = const_cast<char*>(findLineEnd(pos, end, flags));
        char* first = pos;
        char* last = lineEnd;
        pos = lineEnd;
        // CR LF is one break, and so is a CR or an LF alone. LF followed by CR makes two.
        if (pos < end && *pos == '\r') ++pos;
        if (pos < end && *pos == '\n') ++pos;
        if (normalise) {
            while (first < last && static_cast<unsigned char>(*first) <= 0x20) ++first;
            while (last > first && static_cast<unsigned char>(last[-1]) <= 0x20) --last;
            // One byte replaces one byte, so the span keeps its length. Trimming and replacing
            // touch only bytes up to 0x20, which never occur inside a longer UTF-8 sequence.
            if (flags & kTab) std::replace(first, last, '\t', ' ');
        }
        if (cp1252 && (flags & kHighByte)) {
            // Three bytes per input byte is the most needed, since every value in the table lies
            // below 0x10000. Only the part really used is committed afterwards.
            char* out = storage.reserveBytes(static_cast<std::size_t>(last - first) * 3);
            char* const start = out;
            for (const char* p = first; p < last; ++p) {
                const unsigned char c = static_cast<unsigned char>(*p);
                if (c < 0x80)
                    *out++ = static_cast<char>(c);
                else
                    out = putUtf8(out, c < 0xA0 ? kCp1252High[c - 0x80] : c);
            }
            const std::size_t size = static_cast<std::size_t>(out - start);
            storage.commit(size);
            storage.lines.push_back(storage.spanOf(start, size));
            continue;
        }
        storage.lines.push_back(storage.spanOf(first, static_cast<std::size_t>(last - first)));
    }
}

// UTF-16 into UTF-8, up to the first U+0000; an odd last byte is ignored.
// Lone surrogates keep their three-byte form.
std::size_t decodeUtf16(const unsigned char* p, std::size_t size, bool bigEndian, char* out) {
    char* const start = out;
    const std::size_t units = size / 2;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t(p[2 * i]) << 8) | p[2 * i + 1] : (std::uint32_t(p[2 * i + 1]) << 8) | p[2 * i];
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t cp = unit(i);
        if (cp == 0) break;
        // A high surrogate joins the low one behind it: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, and the extra step of `i` passes over the second unit. A surrogate
        // without its partner goes to putUtf8 as it is.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
            const std::uint32_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        out = putUtf8(out, cp);
    }
    return static_cast<std::size_t>(out - start);
}

// Decodes the bytes held in `block` (which the list then owns) into `storage`.
void decodeBlock(LineList::Storage& storage, std::shared_ptr<ByteBlock> block, bool normalise) {
    // The first bytes choose the encoding: FF FE or FE FF means UTF-16, EF BB BF means UTF-8, and
    // everything else is read as Windows-1252, even if it would be valid UTF-8. So C3 A9 without a
    // mark becomes two characters. The mark itself never reaches the lines.
    auto* bytes = reinterpret_cast<unsigned char*>(block->data());
    const std::size_t size = block->used;
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        const bool bigEndian = bytes[0] == 0xFE;
        // Each code unit gives at most three bytes (a pair of units four).
        auto text = std::make_shared<ByteBlock>((size - 2) / 2 * 3);
        text->used = decodeUtf16(bytes + 2, size - 2, bigEndian, text->data());
        // The raw bytes are not needed once decoded, so this reference goes before the lines are
        // cut. In the other two branches the block itself holds the text and stays with the list.
        block.reset();
        storage.blocks.push_back(text);
        cutLines(storage, text->data(), text->data() + text->used, false, normalise);
        return;
    }
    // The list must hold the block, because the spans cut from it point into its memory.
    storage.blocks.push_back(block);
    char* begin = block->data();
    char* end = begin + size;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        if (!isValidUtf8(bytes + 3, bytes + size)) {
            // Text that carries the UTF-8 mark but breaks the rules of isValidUtf8 gives an empty
            // list and no exception. The block added above has to go as well.
            storage.lines.clear();
            storage.blocks.clear();
            storage.arena = nullptr;
            return;
        }
        cutLines(storage, begin + 3, end, false, normalise);
        return;
    }
    cutLines(storage, begin, end, true, normalise);
}

// The error number comes in as an argument because ExpandFileName makes system calls that can
// change errno before the message is complete.
[[noreturn]] void throwOpenError(const std::string& fileName, int error) {
    throw FileOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " + std::strerror(error));
}

[[noreturn]] void throwCreateError(const std::string& fileName, int error) {
    throw FileCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + std::strerror(error));
}

// Sole owner of a file descriptor, closed on every way out, exceptions included. A negative value
// means there is none.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }
    // Leaves -1 behind, so the destructor does not close again. Writers release before an explicit
    // close whose result they want to check.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

std::shared_ptr<ByteBlock> readWholeFile(const std::string& fileName) {
    // Non-blocking open so that a FIFO without a writer cannot hang the open.
    FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) throwOpenError(fileName, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwOpenError(fileName, errno);
    // Opening a directory for reading succeeds, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) throwOpenError(fileName, EISDIR);
    const int status = ::fcntl(file.get(), F_GETFL);
    // Back to blocking mode, or a read from a FIFO with no data yet would fail instead of waiting.
    if (status >= 0) ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK);

    std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    // The spare byte lets the final read, which returns 0, happen without growing the block: a
    // file of 1000 bytes leaves one byte free, so the read call still has room to ask for more and
    // can report the end.
    auto block = std::make_shared<ByteBlock>(capacity + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == block->capacity()) {
            // The file grew while it was read, or is no regular file: keep reading to its end.
            auto bigger = std::make_shared<ByteBlock>(std::max<std::size_t>(block->capacity() * 2, 64 * 1024));
            std::memcpy(bigger->data(), block->data(), used);
            block = std::move(bigger);
        }
        const ssize_t n = ::read(file.get(), block->data() + used, std::min<std::size_t>(block->capacity() - used, 1u << 30));
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (errno == EINTR) continue;
            throwOpenError(fileName, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    block->used = used;
    return block;
}

void writeAll(int fd, const char* data, std::size_t size) {
    // A write may take fewer bytes than offered, so the loop goes on with the rest. A result of 0
    // counts as an error, since repeating it might never end.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw StreamWriteError("Stream write error");
        }
        if (n == 0) throw StreamWriteError("Stream write error");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Starts writing back what has been written so far, so that the flush at the
// end finds little left to do and the disk works while the text is encoded.
class EarlyWriteback {
public:
    explicit EarlyWriteback(int fd) : m_fd(fd) {}
    void written(std::size_t bytes) {
#if defined(__linux__)
        // Bytes are gathered until 8 MiB are pending, then the range from m_done onwards is handed
        // over without waiting for it. This assumes that the file is written in order from offset
        // 0. The result is ignored because this is only a head start; the fsync in WriteTextFile
        // is what counts.
        m_pending += bytes;
        if (m_pending < kStep) return;
        ::sync_file_range(m_fd, static_cast<off_t>(m_done), static_cast<off_t>(m_pending), SYNC_FILE_RANGE_WRITE);
        m_done += m_pending;
        m_pending = 0;
#else
        (void)bytes;
#endif
    }

private:
    static constexpr std::size_t kStep = std::size_t(8) << 20;
    int m_fd;
    std::size_t m_done = 0;
    std::size_t m_pending = 0;
};

// Encodes the lines in pieces through one reused buffer into `sink`.
void encodeInPieces(const LineList& lines, const TextSink& sink) {
    constexpr std::size_t kBufferSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    char* out = buffer.get();
    char* const limit = buffer.get() + kBufferSize;
    // A list may have no storage at all, which counts as zero lines.
    const auto* storage = LineListAccess::storage(lines);
    const std::size_t count = storage != nullptr ? storage->lines.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = storage->lines[i].view();
        // An encoded line needs at most its UTF-8 length plus two bytes for CR LF. When that might
        // not fit, the buffer goes out first.
        if (static_cast<std::size_t>(limit - out) < line.size() + 2) {
            sink(std::string_view(buffer.get(), static_cast<std::size_t>(out - buffer.get())));
            out = buffer.get();
            // A line too long for the whole buffer gets a buffer of its own. The pieces before it
            // have just gone out, so the order of the lines holds.
            if (line.size() + 2 > kBufferSize) {
                std::string big(line.size() + 2, '\0');
                char* bigEnd = detail::encodeLine(line, big.data());
                sink(std::string_view(big.data(), static_cast<std::size_t>(bigEnd - big.data())));
                continue;
            }
        }
        out = detail::encodeLine(line, out);
    }
    // Sends what is left, which is an empty piece for an empty list; a sink must accept that.
    sink(std::string_view(buffer.get(), static_cast<std::size_t>(out - buffer.get())));
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Writing straight into the target, for targets that are no regular file (a
// device such as /dev/null, a FIFO): they cannot be replaced by a rename.
void writeInPlace(const std::string& fileName, const TextProducer& produce) {
    // O_CREAT matters for a link whose target does not exist yet: WriteTextFile sends it here, and
    // the open creates the file it names.
    FileHandle file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throwCreateError(fileName, errno);
    produce([&](std::string_view bytes) { writeAll(file.get(), bytes.data(), bytes.size()); });
    // Closing can report a late write error that the destructor would swallow, hence the explicit
    // call.
    if (::close(file.release()) != 0) throw StreamWriteError("Stream write error");
}

}  // namespace

namespace detail {

// Writes the line and CR LF to `out` and returns the end. The caller provides line.size() + 2
// bytes; no step writes more bytes than it reads, so the wide copies stay within that room too.
char* encodeLine(std::string_view line, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(chunk) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
                p += 16;
                out += 16;
                continue;
            }
        }
#endif
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                std::memcpy(out, &word, 8);
                p += 8;
                out += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            ++p;
            continue;
        }
        // One "?" for every character 1252 cannot hold, for a character beyond
        // U+FFFF (one character, not two halves), and for every byte that
        // starts no well-formed sequence.
        std::size_t length = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        }
        // The length is checked first so that the loop never reads behind the line. For E2 82 AC,
        // `cp` runs through 2, 0x82 and 0x20AC, and the result is the single byte 0x80.
        bool wellFormed = length != 0 && static_cast<std::size_t>(end - p) >= length;
        for (std::size_t i = 1; wellFormed && i < length; ++i) {
            if (!isContinuation(p[i])) wellFormed = false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Only one byte is passed over here, so a sequence cut short, such as E2 82 at the end of
        // a line, gives two question marks.
        if (!wellFormed) {
            *out++ = '?';
            ++p;
            continue;
        }
        *out++ = (length == 4 || (length == 3 && cp < 0x800)) ? '?' : toCp1252(cp);
        p += length;
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

void decodeTextLines(LineList& lines, std::string_view bytes, bool normalise) {
    // The bytes are copied because cutLines may write into its text, and because the list needs a
    // block of its own.
    auto block = std::make_shared<ByteBlock>(bytes.size());
    if (!bytes.empty()) std::memcpy(block->data(), bytes.data(), bytes.size());
    block->used = bytes.size();
    LineList fresh;
    decodeBlock(LineListAccess::storage(fresh), std::move(block), normalise);
    lines = std::move(fresh);
}

void readTextLines(LineList& lines, const std::string& fileName, bool normalise) {
    auto block = readWholeFile(fileName);
    // Decoding goes into a fresh list that replaces the caller's only at the end, so an exception
    // on the way leaves `lines` unchanged.
    LineList fresh;
    decodeBlock(LineListAccess::storage(fresh), std::move(block), normalise);
    lines = std::move(fresh);
}

FieldCursor::FieldCursor(std::string_view line) : m_line(line) {}

// Gives the next field, or false at the end of the line. The result points into the line given to
// the constructor, or into m_scratch if quotes had to be joined; a later call may overwrite the
// latter, so callers that keep a field copy it.
bool FieldCursor::next(std::string_view& field) {
    const char* const begin = m_line.data();
    const char* end = begin + m_line.size();
    const char* p = begin + m_pos;
    // Separators are U+0001..U+0020; a U+0000 ends the line.
    while (p < end && static_cast<unsigned char>(*p) <= 0x20) {
        if (*p == '\0') {
            // Shortening the line makes the end permanent: later calls stop here too.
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
    // An unquoted field runs to the next byte up to 0x20, and a quote inside it is an ordinary
    // character: ab"c is one field.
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
        // For "a""b" the first round appends a and one quote to the scratch text, then continues
        // behind the second quote; the closing quote ends the loop and b is appended below, giving
        // a"b.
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
    // Steps over the closing quote if there was one. The next field may follow without a blank,
    // and an empty pair of quotes counts as an empty field, not as the end.
    m_pos = static_cast<std::size_t>((stop < end ? stop + 1 : end) - begin);
    return true;
}

}  // namespace detail

void ReadTextLines(LineList& lines, const std::string& fileName) { detail::readTextLines(lines, fileName, false); }

void DecodeTextLines(LineList& lines, std::string_view bytes) { detail::decodeTextLines(lines, bytes, false); }

void EncodeTextLines(const LineList& lines, std::string& out) {
    // The encoding is never longer than the UTF-8 text, so one allocation holds it.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) bound += lines[i].size() + 2;
    // The text is appended behind what `out` already holds. The final resize cuts off the unused
    // part of the bound: a line holding only é counts 2 + 2 bytes but takes 3.
    const std::size_t start = out.size();
    out.resize(start + bound);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < lines.size(); ++i) p = detail::encodeLine(lines[i], p);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void WriteTextLines(const LineList& lines, TStream& stream) {
    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    if (memory == nullptr) {
        std::string bytes;
        EncodeTextLines(lines, bytes);
        stream.Write(bytes.data(), bytes.size());
        return;
    }
    // Straight into the stream's memory: a whole model's text is then touched
    // once instead of being built in a string and copied.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) bound += lines[i].size() + 2;
    // The bound is summed up first because all lines go through this one pointer; the stream must
    // not be used otherwise until EndWrite tells it how many bytes were really written.
    char* const start = reinterpret_cast<char*>(memory->BeginWrite(bound));
    char* p = start;
    for (std::size_t i = 0; i < lines.size(); ++i) p = detail::encodeLine(lines[i], p);
    memory->EndWrite(static_cast<std::size_t>(p - start));
}

void WriteTextLines(const LineList& lines, const std::string& fileName) {
    WriteTextFile(fileName, [&](const TextSink& sink) { encodeInPieces(lines, sink); });
}

// The text goes to a new file beside the target, is flushed to disk and then takes the target's
// name in one rename. Until that rename the old file stays untouched, so a failure while `produce`
// runs costs nothing but the temporary file.
void WriteTextFile(const std::string& fileName, const TextProducer& produce) {
    // A zero byte would end the name early in the system calls and make them act on a different
    // path.
    if (fileName.empty() || fileName.find('\0') != std::string::npos) throwCreateError(fileName, ENOENT);
    std::string target = fileName;
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Writing through a link replaces the file it points to, not the link.
        char* resolved = ::realpath(fileName.c_str(), nullptr);
        if (resolved == nullptr) return writeInPlace(fileName, produce);
        target = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throwCreateError(fileName, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(fileName, produce);
    // A file that could not be opened for writing must not be replaced either.
    if (exists && ::access(target.c_str(), W_OK) != 0) throwCreateError(fileName, errno);

    // The temporary file lies in the target's own folder because a rename cannot cross file
    // systems.
    const std::string folder = ExtractFilePath(target);
    const std::string base = baseName(target);
    std::random_device seedSource;
    std::mt19937_64 random(seedSource() ^ static_cast<std::uint64_t>(::getpid()));
    std::string temp;
    int fd = -1;
    // Only a name already taken is worth another try; any other error ends the loop and is
    // reported below.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        // Of the base name 200 bytes are kept, so with the leading dot and a suffix of 17 the name
        // has at most 218 bytes, below the usual limit of 255.
        temp = folder + "." + base.substr(0, 200) + suffix;
        // O_EXCL makes the open fail if the name exists, so no other file is overwritten.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throwCreateError(fileName, errno);
    FileHandle file(fd);
    auto discard = [&] {
        ::close(file.release());
        ::unlink(temp.c_str());
    };
    try {
        // The owner is set before the mode because changing the owner can clear the set-user-ID
        // and set-group-ID bits. A new target skips both and keeps what the open call gave it.
        if (exists) {
            // The replacement keeps the owner where allowed, and the permission bits.
            if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0) {
                // Not the owner: the file becomes the writer's, as a new file would.
            }
            ::fchmod(file.get(), existing.st_mode & 07777);
        }
        EarlyWriteback writeback(file.get());
        produce([&](std::string_view bytes) {
            writeAll(file.get(), bytes.data(), bytes.size());
            writeback.written(bytes.size());
        });
        // The data must be on disk before the rename; otherwise a crash could leave the target's
        // name on an incomplete file.
        if (::fsync(file.get()) != 0) throw StreamWriteError("Stream write error");
    } catch (...) {
        discard();
        throw;
    }
    if (::close(file.release()) != 0) {
        ::unlink(temp.c_str());
        throw StreamWriteError("Stream write error");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // Saved because the unlink below may change errno.
        const int error = errno;
        ::unlink(temp.c_str());
        throwCreateError(fileName, error);
    }
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    FileHandle directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

std::vector<std::string> SplitFields(std::string_view line) {
    // Each field is copied into its own string, since the cursor's views may not outlast the next
    // call.
    std::vector<std::string> fields;
    detail::FieldCursor cursor(line);
    std::string_view field;
    while (cursor.next(field)) fields.emplace_back(field);
    return fields;
}

// Drops bytes up to 0x20 at both ends, control characters included. The result is a view into
// `text` and lives no longer than it.
std::string_view Trim(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
    return text.substr(first, last - first);
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would be found at the same place for ever.
    if (pattern.empty()) return std::string(text);
    std::string result;
    std::size_t pos = 0;
    for (;;) {
        const auto found = text.find(pattern, pos);
        if (found == std::string_view::npos) break;
        result.append(text.substr(pos, found - pos));
        result.append(replacement);
        // The search goes on behind the match, so replacements are not searched again and matches
        // do not overlap: replacing aa by b in aaa gives ba.
        pos = found + pattern.size();
    }
    result.append(text.substr(pos));
    return result;
}

bool StartsWith(std::string_view text, std::string_view pattern) {
    // The first character rejects almost every line without a call to memcmp.
    return !pattern.empty() && text.size() >= pattern.size() && text[0] == pattern[0] &&
           std::memcmp(text.data(), pattern.data(), pattern.size()) == 0;
}

std::string ChangeFileExt(std::string_view name, std::string_view extension) {
    // Looking for the last dot or slash together keeps a dot in a folder name from counting:
    // v1.2/model ends its search at the slash and just gets the extension appended. The extension
    // brings its own dot.
    const auto at = name.find_last_of("./");
    if (at != std::string_view::npos && name[at] == '.') return std::string(name.substr(0, at)) + std::string(extension);
    return std::string(name) + std::string(extension);
}

std::string ExtractFilePath(std::string_view name) {
    // The slash stays on the result, so a file name can be appended directly. A name without a
    // folder gives an empty string.
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string ExpandFileNameIn(std::string_view folder, std::string_view name) {
    if (name.empty()) return {};
    std::string joined;
    if (name.front() == '/') {
        joined = std::string(name);
    } else {
        // A relative name needs an absolute folder; without one there is no result.
        if (folder.empty() || folder.front() != '/') return {};
        joined = std::string(folder) + "/" + std::string(name);
    }
    // "." and ".." on the text alone; ".." at the root stays at the root.
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto part : parts) {
        result += '/';
        result += part;
    }
    // A slash at the end of the name is kept, and a path with no parts left becomes the root.
    if (result.empty() || name.back() == '/') result += '/';
    return result;
}

std::string ExpandFileName(std::string_view name) {
    if (name.empty()) return {};
    if (name.front() == '/') return ExpandFileNameIn({}, name);
    std::string cwd;
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) break;
        // ERANGE means that the buffer is too small, so it is doubled. Any other failure, such as
        // a removed working folder, gives an empty name.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return ExpandFileNameIn(buffer.data(), name);
}

bool FileExists(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    struct stat info {};
    // The copy supplies the terminating zero that a view may lack. stat follows links, so a link
    // to a regular file counts, while folders and devices do not.
    return ::stat(std::string(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vorlan
