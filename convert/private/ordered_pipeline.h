// Work shared out to several threads and handed on in the order it was made:
// the calling thread makes each item, the workers process them, and the
// calling thread delivers them in making order. At most `window` items are in
// flight, and delivered items come back to be made again, so their buffers are
// reused and memory stays bounded however long the run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vorlan {

template <class Item>
class OrderedPipeline {
public:
    OrderedPipeline(unsigned threads, std::size_t window, std::function<void(Item&)> process)
        : m_process(std::move(process)), m_window(window), m_done(window) {
        m_workers.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { work(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~OrderedPipeline() { stop(); }
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // `make` fills an item (new, or one delivered before) and returns false
    // when there is nothing more to make; `deliver` takes the processed items
    // in order. The first error of a worker or of `deliver` ends the run and
    // passes on.
    void run(const std::function<bool(Item&)>& make, const std::function<void(Item&)>& deliver) {
        for (;;) {
            while (m_made - m_delivered >= m_window) deliverNext(deliver);
            std::unique_ptr<Item> item;
            {
                std::lock_guard lock(m_mutex);
                if (!m_spare.empty()) {
                    item = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            if (!item) item = std::make_unique<Item>();
            if (!make(*item)) break;
            {
                std::lock_guard lock(m_mutex);
                m_todo.emplace_back(m_made++, std::move(item));
            }
            m_changed.notify_all();
            while (m_delivered < m_made && ready(m_delivered)) deliverNext(deliver);
        }
        while (m_delivered < m_made) deliverNext(deliver);
    }

private:
    bool ready(std::size_t index) {
        std::lock_guard lock(m_mutex);
        return m_done[index % m_window] != nullptr;
    }

    void deliverNext(const std::function<void(Item&)>& deliver) {
        std::unique_ptr<Item> item;
        {
            std::unique_lock lock(m_mutex);
            std::unique_ptr<Item>& slot = m_done[m_delivered % m_window];
            m_changed.wait(lock, [&] { return slot != nullptr || m_failure; });
            if (m_failure) std::rethrow_exception(m_failure);
            item = std::move(slot);
        }
        deliver(*item);
        ++m_delivered;
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(item));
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
        for (;;) {
            std::pair<std::size_t, std::unique_ptr<Item>> job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_todo.empty(); });
                if (m_stop) return;
                job = std::move(m_todo.front());
                m_todo.pop_front();
            }
            try {
                m_process(*job.second);
                std::lock_guard lock(m_mutex);
                m_done[job.first % m_window] = std::move(job.second);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                if (!m_failure) m_failure = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    const std::function<void(Item&)> m_process;
    const std::size_t m_window;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, std::unique_ptr<Item>>> m_todo;
    std::vector<std::unique_ptr<Item>> m_done;  // by making order modulo the window
    std::vector<std::unique_ptr<Item>> m_spare;
    std::size_t m_made = 0;  // only the calling thread counts these two
    std::size_t m_delivered = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_workers;
};

}  // namespace vorlan
