#include "convert/conversion_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "convert/code_page.h"
#include "convert/conversion_detail.h"
#include "convert/line_scan.h"
#include "convert/line_storage.h"
#include "convert/ordered_pipeline.h"
#include "convert/text_detail.h"

namespace vorlan {

namespace {

// A range of about this many bytes of text is one piece of work: large enough
// that handing it over costs nothing, small enough that the pieces in flight
// stay a few megabytes.
constexpr std::size_t kRangeBytes = std::size_t(1) << 20;

struct Range {
    std::size_t first = 0, last = 0;  // lines [first, last)
    std::size_t bound = 0;            // the most bytes the range's text can take
};

// Cuts the lines into ranges of about kRangeBytes of text each.
std::vector<Range> cutRanges(const LineList::Storage& source) {
    std::vector<Range> ranges;
    Range range;
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        const std::size_t size = source.lines[i].size();
        range.bound += std::max(size, detail::kMaxRewrittenLine) + 2;
        if (range.bound >= kRangeBytes) {
            range.last = i + 1;
            ranges.push_back(range);
            range = Range{i + 1, i + 1, 0};
        }
    }
    range.last = source.lines.size();
    if (range.last > range.first) ranges.push_back(range);
    return ranges;
}

// The encoded text of one range into `out`, which has room for range.bound
// bytes; returns the number of bytes.
std::size_t convertRange(const LineList::Storage& source, const Range& range, const TransformSettings& settings,
                         const NumberFormat& format, char* out) {
    char* p = out;
    for (std::size_t i = range.first; i < range.last; ++i) {
        const std::string_view line = source.lines[i].view();
        if (!line.empty() && line[0] == 'v') {
            // The rewritten text is ASCII, which encodes as itself.
            if (char* const end = detail::rewriteLine(line, settings, format, p)) {
                p = end;
                *p++ = '\r';
                *p++ = '\n';
                continue;
            }
        }
        p = detail::encodeLine(line, p);
    }
    return static_cast<std::size_t>(p - out);
}

// A range's converted text; the buffer is kept for the next range.
struct Piece {
    const Range* range = nullptr;
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

// Buffers of one piece of a file: its bytes as read (normalised in place) and
// its converted text.
struct FilePiece {
    std::unique_ptr<char[]> in;
    std::size_t inCapacity = 0;
    std::size_t inSize = 0;
    std::unique_ptr<char[]> out;
    std::size_t outCapacity = 0;
    std::size_t outSize = 0;
    std::string decoded;  // a line's ANSI text as UTF-8
};

// Cuts a piece of an unmarked file into lines as the source document's read
// does (CR, LF or CR LF; tabs to blanks; trimmed; the ANSI code page decoded) and
// writes each as convertRange would.
void convertPiece(FilePiece& piece, const TransformSettings& settings, const NumberFormat& format) {
    std::string& decoded = piece.decoded;
    char* pos = piece.in.get();
    char* const end = pos + piece.inSize;
    std::size_t used = 0;
    if (piece.outCapacity < piece.inSize + kRangeBytes / 4) {
        piece.outCapacity = piece.inSize + kRangeBytes / 4;
        piece.out.reset(new char[piece.outCapacity]);
    }
    while (pos < end) {
        unsigned flags = 0;
        char* first = pos;
        char* last = const_cast<char*>(findLineEnd<kLineHasHighByte | kLineHasTab>(pos, end, flags));
        pos = last;
        if (pos < end && *pos == '\r') ++pos;
        if (pos < end && *pos == '\n') ++pos;
        while (first < last && static_cast<unsigned char>(*first) <= 0x20) ++first;
        while (last > first && static_cast<unsigned char>(last[-1]) <= 0x20) --last;
        if (flags & kLineHasTab) std::replace(first, last, '\t', ' ');
        std::string_view line(first, static_cast<std::size_t>(last - first));
        if (flags & kLineHasHighByte) {
            decoded.resize(line.size() * 3);
            decoded.resize(detail::decodeAnsi(line, decoded.data()));
            line = decoded;
        }
        const std::size_t room = std::max(line.size(), detail::kMaxRewrittenLine) + 2;
        if (piece.outCapacity - used < room) {
            const std::size_t capacity = std::max(piece.outCapacity * 2, used + room);
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), piece.out.get(), used);
            piece.out = std::move(larger);
            piece.outCapacity = capacity;
        }
        char* const out = piece.out.get() + used;
        char* written = nullptr;
        if (!line.empty() && line[0] == 'v') {
            // The rewritten text is ASCII, which encodes as itself.
            written = detail::rewriteLine(line, settings, format, out);
            if (written != nullptr) {
                *written++ = '\r';
                *written++ = '\n';
            }
        }
        if (written == nullptr) written = detail::encodeLine(line, out);
        used = static_cast<std::size_t>(written - piece.out.get());
    }
    piece.outSize = used;
}

}  // namespace

void writeConvertedText(int conversionMode, const LineList& sourceLines, const NumberFormat& format,
                        TransformSettings& settings, const TextSink& sink, unsigned threads) {
    settings = selectTransform(conversionMode);
    const auto* source = LineListAccess::storage(sourceLines);
    if (source == nullptr || source->lines.empty()) return;
    std::vector<Range> ranges = cutRanges(*source);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, ranges.size()));
    if (threads <= 1) {
        std::size_t largest = 0;
        for (const Range& range : ranges) largest = std::max(largest, range.bound);
        std::unique_ptr<char[]> buffer(new char[largest]);
        for (const Range& range : ranges)
            sink(std::string_view(buffer.get(), convertRange(*source, range, settings, format, buffer.get())));
        return;
    }
    // Workers convert ranges while the calling thread hands the finished
    // ones to the sink in order.
    OrderedPipeline<Piece> pipeline(threads, 2 * std::size_t(threads), [&](Piece& piece) {
        if (piece.capacity < piece.range->bound) {
            // Reused buffers keep their pages: only the first few are touched fresh.
            piece.bytes.reset(new char[piece.range->bound]);
            piece.capacity = piece.range->bound;
        }
        piece.size = convertRange(*source, *piece.range, settings, format, piece.bytes.get());
    });
    std::size_t next = 0;
    pipeline.run(
        [&](Piece& piece) {
            if (next == ranges.size()) return false;
            piece.range = &ranges[next++];
            return true;
        },
        [&](Piece& piece) { sink(std::string_view(piece.bytes.get(), piece.size)); });
}

void writeConvertedFile(int conversionMode, TextChunkReader& reader, const NumberFormat& format,
                        TransformSettings& settings, const TextSink& sink, unsigned threads) {
    settings = selectTransform(conversionMode);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads == 1) {
        FilePiece piece;
        while ((piece.inSize = reader.next(piece.in, piece.inCapacity)) > 0) {
            convertPiece(piece, settings, format);
            sink(std::string_view(piece.out.get(), piece.outSize));
        }
        return;
    }
    // The calling thread reads pieces and hands the finished ones to the sink
    // in order; the workers convert them meanwhile.
    OrderedPipeline<FilePiece> pipeline(threads, 2 * std::size_t(threads) + 1,
                                        [&](FilePiece& piece) { convertPiece(piece, settings, format); });
    pipeline.run([&](FilePiece& piece) { return (piece.inSize = reader.next(piece.in, piece.inCapacity)) > 0; },
                 [&](FilePiece& piece) { sink(std::string_view(piece.out.get(), piece.outSize)); });
}

}  // namespace vorlan
