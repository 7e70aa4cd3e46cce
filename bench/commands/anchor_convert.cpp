// The tuned single-thread converter a user could write in an afternoon, the
// anchor of the conversion figures: 4 MiB reads, std::from_chars, std::to_chars
// with 8 decimals, a 4 MiB output buffer. It rewrites `v` lines as
// `vorlan-cli convert --mode 4` does (x y z -> y z x), copies every other
// line, ends lines with CR LF and writes to a file. Not exact to VORLAN's
// number rules (no extended precision, no trimming or encoding): only its
// speed matters here.
//   bench_anchor_convert INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kChunk = std::size_t(4) << 20;

class Output {
public:
    explicit Output(int fd) : m_fd(fd), m_buffer(new char[kChunk]) {}
    // Room for `bytes` more; flushes first when the buffer is too full.
    char* room(std::size_t bytes) {
        if (kChunk - m_used < bytes) flush();
        return m_buffer.get() + m_used;
    }
    void commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }
    void flush() {
        std::size_t done = 0;
        while (done < m_used) {
            const ssize_t n = ::write(m_fd, m_buffer.get() + done, m_used - done);
            if (n <= 0) {
                std::perror("write");
                std::exit(1);
            }
            done += static_cast<std::size_t>(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};

const char* skipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

void convertLine(std::string_view line, Output& out) {
    if (line.size() >= 2 && line[0] == 'v' && line[1] == ' ') {
        double c[3];
        const char* p = line.data() + 1;
        const char* const end = line.data() + line.size();
        bool ok = true;
        for (double& value : c) {
            p = skipBlanks(p, end);
            const auto result = std::from_chars(p, end, value);
            if (result.ec != std::errc()) {
                ok = false;
                break;
            }
            p = result.ptr;
        }
        if (ok) {
            char* const start = out.room(3 * 340 + 8);
            char* q = start;
            *q++ = 'v';
            for (const double value : {c[1], c[2], c[0]}) {
                *q++ = ' ';
                q = std::to_chars(q, q + 340, value, std::chars_format::fixed, 8).ptr;
            }
            *q++ = '\r';
            *q++ = '\n';
            out.commit(q);
            return;
        }
    }
    char* const start = out.room(line.size() + 2);
    std::memcpy(start, line.data(), line.size());
    start[line.size()] = '\r';
    start[line.size() + 1] = '\n';
    out.commit(start + line.size() + 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_anchor_convert INPUT OUTPUT\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    const int outFd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0) {
        std::perror("open");
        return 1;
    }
    Output out(outFd);
    std::string pending;  // the unfinished line at the end of a chunk
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    for (;;) {
        const ssize_t n = ::read(in, chunk.get(), kChunk);
        if (n < 0) {
            std::perror("read");
            return 1;
        }
        if (n == 0) break;
        const char* p = chunk.get();
        const char* const end = p + n;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (newline == nullptr) {
                pending.append(p, end);
                break;
            }
            std::string_view line(p, static_cast<std::size_t>(newline - p));
            if (!pending.empty()) {
                pending.append(line);
                line = pending;
            }
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            convertLine(line, out);
            pending.clear();
            p = newline + 1;
        }
    }
    if (!pending.empty()) convertLine(pending, out);
    out.flush();
    if (::close(outFd) != 0) {
        std::perror("close");
        return 1;
    }
    return 0;
}
