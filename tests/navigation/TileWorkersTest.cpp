#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/navigation/internal/TileWorkers.h"

using engine::navigation_detail::TileWorkers;

// Batch after batch, of every size around the number of threads: each call runs exactly once,
// a slot is never used by two calls at the same time, and Run returns only when all are done.
TEST(TileWorkers, EveryCallRunsOnceAndNoSlotRunsTwoAtATime) {
    for (const int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        TileWorkers workers(threads);
        ASSERT_EQ(workers.slots(), threads + 1);
        for (int batch = 0; batch < 300; ++batch) {
            const int count = batch % 9;
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            std::vector<std::atomic<bool>> busy(static_cast<std::size_t>(workers.slots()));
            std::atomic<int> shared{0}, outOfRange{0};
            workers.Run(count, [&](int slot, int index) {
                if (slot < 0 || slot >= workers.slots()) {
                    ++outOfRange;
                    return;
                }
                auto& inUse = busy[static_cast<std::size_t>(slot)];
                if (inUse.exchange(true)) ++shared;
                volatile int spin = 0;
                for (int i = 0; i < 2000; ++i) spin = spin + i;  // long enough to overlap
                ++runs[static_cast<std::size_t>(index)];
                inUse = false;
            });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "batch " << batch;
            ASSERT_EQ(shared.load(), 0);
            ASSERT_EQ(outOfRange.load(), 0);
        }
    }
}
