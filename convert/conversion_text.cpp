#include "convert/conversion_text.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion_detail.h"
#include "convert/line_scan.h"
#include "convert/line_storage.h"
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

// Workers take ranges in order and fill buffers; the calling thread hands the
// finished buffers to the sink in range order. At most `window` ranges are in
// flight, so memory stays bounded however large the document.
class Pipeline {
public:
    Pipeline(const LineList::Storage& source, std::vector<Range> ranges, const TransformSettings& settings,
             const NumberFormat& format, unsigned threads)
        : m_source(source),
          m_ranges(std::move(ranges)),
          m_settings(settings),
          m_format(format),
          m_window(2 * threads),
          m_done(m_ranges.size()) {
        m_workers.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { work(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~Pipeline() { stop(); }

    void deliver(const TextSink& sink) {
        for (std::size_t next = 0; next < m_ranges.size(); ++next) {
            std::unique_ptr<Piece> piece;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_done[next] != nullptr || m_failure; });
                if (m_failure) std::rethrow_exception(m_failure);
                piece = std::move(m_done[next]);
            }
            sink(std::string_view(piece->bytes.get(), piece->size));
            {
                std::lock_guard lock(m_mutex);
                m_delivered = next + 1;
                m_spare.push_back(std::move(piece));
            }
            m_changed.notify_all();
        }
    }

private:
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (auto& worker : m_workers) worker.join();
    }

    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };

    void work() {
        for (;;) {
            std::size_t index;
            std::unique_ptr<Piece> piece;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_next >= m_ranges.size() || m_next < m_delivered + m_window; });
                if (m_stop || m_next >= m_ranges.size()) return;
                index = m_next++;
                if (!m_spare.empty()) {
                    piece = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            try {
                const Range& range = m_ranges[index];
                if (!piece) piece = std::make_unique<Piece>();
                if (piece->capacity < range.bound) {
                    // Reused buffers keep their pages: only the first few are touched fresh.
                    piece->bytes.reset(new char[range.bound]);
                    piece->capacity = range.bound;
                }
                piece->size = convertRange(m_source, range, m_settings, m_format, piece->bytes.get());
                std::lock_guard lock(m_mutex);
                m_done[index] = std::move(piece);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                if (!m_failure) m_failure = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    const LineList::Storage& m_source;
    const std::vector<Range> m_ranges;
    const TransformSettings& m_settings;
    const NumberFormat& m_format;
    const std::size_t m_window;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Piece>> m_done;  // finished, not yet delivered
    std::vector<std::unique_ptr<Piece>> m_spare;
    std::size_t m_next = 0;
    std::size_t m_delivered = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_workers;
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
};

// Cuts a piece of an unmarked file into lines as the source document's read
// does (CR, LF or CR LF; tabs to blanks; trimmed; Windows-1252 decoded) and
// writes each as convertRange would.
void convertPiece(FilePiece& piece, const TransformSettings& settings, const NumberFormat& format,
                  std::string& decoded) {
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
            decoded.resize(detail::decodeCp1252(line, decoded.data()));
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

// The calling thread reads pieces and hands the finished ones to the sink in
// order; the workers convert them meanwhile. At most `window` pieces are in
// flight, and their buffers are reused, so memory stays a few megabytes.
class FilePipeline {
public:
    FilePipeline(const TransformSettings& settings, const NumberFormat& format, unsigned threads)
        : m_settings(settings), m_format(format), m_window(2 * std::size_t(threads) + 1), m_done(m_window) {
        m_workers.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { work(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~FilePipeline() { stop(); }

    void run(TextChunkReader& reader, const TextSink& sink) {
        for (;;) {
            while (m_read - m_delivered >= m_window) deliverNext(sink);
            std::unique_ptr<FilePiece> piece;
            {
                std::lock_guard lock(m_mutex);
                if (!m_spare.empty()) {
                    piece = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            if (!piece) piece = std::make_unique<FilePiece>();
            piece->inSize = reader.next(piece->in, piece->inCapacity);
            if (piece->inSize == 0) break;
            {
                std::lock_guard lock(m_mutex);
                m_todo.emplace_back(m_read++, std::move(piece));
            }
            m_changed.notify_all();
            while (m_delivered < m_read && ready(m_delivered)) deliverNext(sink);
        }
        while (m_delivered < m_read) deliverNext(sink);
    }

private:
    bool ready(std::size_t index) {
        std::lock_guard lock(m_mutex);
        return m_done[index % m_window] != nullptr;
    }

    void deliverNext(const TextSink& sink) {
        std::unique_ptr<FilePiece> piece;
        {
            std::unique_lock lock(m_mutex);
            std::unique_ptr<FilePiece>& slot = m_done[m_delivered % m_window];
            m_changed.wait(lock, [&] { return slot != nullptr || m_failure; });
            if (m_failure) std::rethrow_exception(m_failure);
            piece = std::move(slot);
        }
        sink(std::string_view(piece->out.get(), piece->outSize));
        ++m_delivered;
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(piece));
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (auto& worker : m_workers) worker.join();
    }

    void work() {
        std::string decoded;
        for (;;) {
            std::pair<std::size_t, std::unique_ptr<FilePiece>> job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_todo.empty(); });
                if (m_stop) return;
                job = std::move(m_todo.front());
                m_todo.pop_front();
            }
            try {
                convertPiece(*job.second, m_settings, m_format, decoded);
                std::lock_guard lock(m_mutex);
                m_done[job.first % m_window] = std::move(job.second);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                if (!m_failure) m_failure = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    const TransformSettings& m_settings;
    const NumberFormat& m_format;
    const std::size_t m_window;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, std::unique_ptr<FilePiece>>> m_todo;
    std::vector<std::unique_ptr<FilePiece>> m_done;  // by index modulo the window
    std::vector<std::unique_ptr<FilePiece>> m_spare;
    std::size_t m_read = 0;       // only the calling thread counts these two
    std::size_t m_delivered = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_workers;
};

}  // namespace

void writeConvertedText(int ConversionMode, const LineList& SourceLines, const NumberFormat& format,
                        TransformSettings& settings, const TextSink& sink, unsigned threads) {
    settings = SelectTransform(ConversionMode);
    const auto* source = LineListAccess::storage(SourceLines);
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
    Pipeline pipeline(*source, std::move(ranges), settings, format, threads);
    pipeline.deliver(sink);
}

void writeConvertedFile(int ConversionMode, TextChunkReader& reader, const NumberFormat& format,
                        TransformSettings& settings, const TextSink& sink, unsigned threads) {
    settings = SelectTransform(ConversionMode);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads == 1) {
        FilePiece piece;
        std::string decoded;
        while ((piece.inSize = reader.next(piece.in, piece.inCapacity)) > 0) {
            convertPiece(piece, settings, format, decoded);
            sink(std::string_view(piece.out.get(), piece.outSize));
        }
        return;
    }
    FilePipeline pipeline(settings, format, threads);
    pipeline.run(reader, sink);
}

}  // namespace vorlan
