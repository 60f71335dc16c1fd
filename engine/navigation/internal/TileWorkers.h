#pragma once
// Internal to engine/navigation: a few threads that build a surface's tiles beside the thread
// that asked for the build. Only the module's .cpp files include this header.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::navigation_detail {

class TileWorkers {
public:
    // Starts `threads` workers (none: every call runs on the caller).
    explicit TileWorkers(int threads);
    ~TileWorkers();
    TileWorkers(const TileWorkers&) = delete;
    TileWorkers& operator=(const TileWorkers&) = delete;

    // The process's workers, started on first use: one fewer than the machine's cores, at most
    // three (with the caller, four threads: a phone's cores beyond four are mostly its slow
    // ones, and every worker woken costs the caller).
    static TileWorkers& Shared();

    // Calls work(slot, i) for every i in [0, count) on the workers and the calling thread, and
    // returns when every call has returned. `slot` in [0, slots()) tells the calls apart that
    // may run at the same time (the caller's is 0), so each can use its own scratch memory.
    // The calls must not throw.
    void Run(int count, const std::function<void(int slot, int index)>& work);
    [[nodiscard]] int slots() const noexcept { return static_cast<int>(_threads.size()) + 1; }

private:
    void Serve(int slot);
    // Runs calls of the current batch until none is left to take.
    void Take(std::unique_lock<std::mutex>& lock, int slot);

    pid_t _process;        // the process the threads run in
    std::mutex _runMutex;  // one batch at a time
    std::mutex _mutex;
    std::condition_variable _wake, _done;
    std::vector<std::thread> _threads;
    const std::function<void(int, int)>* _work = nullptr;
    std::uint64_t _batch = 0;
    int _count = 0, _next = 0, _finished = 0;
    bool _stop = false;
};

}  // namespace engine::navigation_detail
