#include "engine/navigation/internal/TileWorkers.h"

#include <unistd.h>

#include <algorithm>

namespace engine::navigation_detail {

TileWorkers::TileWorkers(int threads) : _process(getpid()) {
    for (int i = 0; i < threads; ++i) _threads.emplace_back([this, i] { Serve(i + 1); });
}

TileWorkers::~TileWorkers() {
    {
        const std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& thread : _threads) thread.join();
}

TileWorkers& TileWorkers::Shared() {
    // Never destroyed: its threads end with the process, and a process forked from this one
    // must not join threads it does not have.
    static TileWorkers& workers = *new TileWorkers(
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3));
    return workers;
}

void TileWorkers::Run(int count, const std::function<void(int, int)>& work) {
    if (count <= 0) return;
    // A child forked from this process has none of the threads (and must not wait on them).
    if (_threads.empty() || count == 1 || getpid() != _process) {
        for (int i = 0; i < count; ++i) work(0, i);
        return;
    }
    const std::lock_guard run(_runMutex);
    std::unique_lock lock(_mutex);
    _work = &work;
    _count = count;
    _next = 0;
    _finished = 0;
    ++_batch;
    lock.unlock();
    // As many workers as there are calls beside the caller's first: a wake costs the caller.
    const int wake = std::min(count - 1, static_cast<int>(_threads.size()));
    for (int i = 0; i < wake; ++i) _wake.notify_one();
    lock.lock();
    Take(lock, 0);
    // Done when every call has returned, whether or not every worker woke for the batch.
    _done.wait(lock, [this] { return _finished == _count; });
    _work = nullptr;
}

void TileWorkers::Take(std::unique_lock<std::mutex>& lock, int slot) {
    while (_work && _next < _count) {
        const int index = _next++;
        const auto* work = _work;
        lock.unlock();
        (*work)(slot, index);
        lock.lock();
        if (++_finished == _count) _done.notify_one();
    }
}

void TileWorkers::Serve(int slot) {
    std::uint64_t seen = 0;
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stop || _batch != seen; });
        if (_stop) return;
        seen = _batch;
        Take(lock, slot);
    }
}

}  // namespace engine::navigation_detail
