// The progress line of vorlan-cli convert: files done of all and the speed of
// the written text, on standard error when that is a terminal, rewritten in
// place a few times a second by a thread of its own. Whatever else goes to
// standard error meanwhile is written inside `aside`, which clears the line
// first, so warnings and errors start at the left margin and the line never
// lingers in them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "convert/text_file.h"

namespace vorlan::cli {

class ProgressLine {
public:
    // True when a line should be shown: standard error is a terminal, no
    // --quiet, and the converted text does not go to that same screen.
    static bool wanted(bool quiet, bool toStandardOutput);

    // With `show` false nothing is ever drawn and `say` only writes the text.
    // One file is shown once it has taken a second; several from the start.
    ProgressLine(std::size_t files, bool show);
    // Clears the line, also when an error leaves the command.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Any thread may count.
    void fileDone() noexcept { m_filesDone.fetch_add(1, std::memory_order_relaxed); }
    // `produce` with every piece of text it hands on counted as written.
    TextProducer counting(const TextProducer& produce);

    // Runs `write` (which writes to standard error) with the line cleared and
    // held off; it comes back on the next update.
    template <class Write>
    auto aside(Write&& write) {
        std::lock_guard lock(m_mutex);
        clear();
        return write();
    }

private:
    void run(std::stop_token stop);
    void draw();   // m_mutex held
    void clear();  // m_mutex held

    const std::size_t m_files;
    const bool m_show;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> m_filesDone{0};
    std::atomic<std::uint64_t> m_bytes{0};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::size_t m_shownWidth = 0;  // columns of the line now on screen
    std::jthread m_ticker;         // last: stopped before the members it uses go
};

}  // namespace vorlan::cli
