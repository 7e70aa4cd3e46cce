#include "app/cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/console.h"

namespace vorlan::cli {

namespace {

// A few updates a second: enough to see it move, too few to cost anything.
constexpr auto kUpdateEvery = std::chrono::milliseconds(250);
// A single file gets a line only when it is slow enough to wonder about.
constexpr auto kSingleFileQuiet = std::chrono::seconds(1);

std::size_t terminalColumns() {
    const std::size_t columns = platform::terminalColumns();
    return columns > 0 ? columns : 80;
}

}  // namespace

bool ProgressLine::wanted(bool quiet, bool toStandardOutput) {
    if (quiet || !platform::standardErrorIsTerminal()) return false;
    return !(toStandardOutput && platform::standardOutputIsTerminal());
}

ProgressLine::ProgressLine(std::size_t files, bool show) : m_files(files), m_show(show) {
    if (!m_show) return;
    if (m_files > 1) {
        std::lock_guard lock(m_mutex);
        draw();
    }
    m_ticker = std::jthread([this](std::stop_token stop) { run(stop); });
}

ProgressLine::~ProgressLine() {
    if (m_ticker.joinable()) {
        m_ticker.request_stop();
        m_ticker.join();
    }
    std::lock_guard lock(m_mutex);
    clear();
}

TextProducer ProgressLine::counting(const TextProducer& produce) {
    if (!m_show) return produce;
    // Called once for each piece of about a megabyte, never for each line.
    return [this, produce](const TextSink& sink) {
        produce([this, &sink](std::string_view bytes) {
            sink(bytes);
            m_bytes.fetch_add(bytes.size(), std::memory_order_relaxed);
        });
    };
}

void ProgressLine::run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, stop, kUpdateEvery, [&stop] { return stop.stop_requested(); })) {
        if (m_files > 1 || std::chrono::steady_clock::now() - m_start >= kSingleFileQuiet) draw();
    }
}

void ProgressLine::draw() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double megabytes = static_cast<double>(m_bytes.load(std::memory_order_relaxed)) / 1e6;
    char text[160];
    int length = std::snprintf(text, sizeof text, "convert: %zu/%zu files, %.1f MB written, %.1f MB/s",
                               m_filesDone.load(std::memory_order_relaxed), m_files, megabytes,
                               seconds > 0 ? megabytes / seconds : 0.0);
    if (length < 0) return;
    // A line that wrapped could not be rewritten in place.
    const std::size_t width = std::min({static_cast<std::size_t>(length), sizeof text - 1, terminalColumns() - 1});
    std::string line = "\r";
    line.append(text, width);
    // Blanks over the rest of a longer line before; what they cover is gone.
    if (width < m_shownWidth) line.append(m_shownWidth - width, ' ');
    std::cerr << line << std::flush;
    m_shownWidth = std::max(width, m_shownWidth);
}

void ProgressLine::clear() {
    if (m_shownWidth == 0) return;
    std::cerr << '\r' << std::string(m_shownWidth, ' ') << '\r' << std::flush;
    m_shownWidth = 0;
}

}  // namespace vorlan::cli
