#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
int niceOfThisThread()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}
} // namespace

// Background work yields to the window's thread: only the thread that asks
// gets the lower priority (never the process, whose main thread paints),
// and threads it starts later inherit it.
TEST(ThreadPriorityTest, LowersOnlyTheCallingThreadAndItsLaterThreads)
{
    const int main = niceOfThisThread();
    int before = 0, after = 0, child = 0;
    std::thread worker([&] {
        before = niceOfThisThread();
        ThreadPriority::lowerForBackgroundWork();
        after = niceOfThisThread();
        std::thread([&] { child = niceOfThisThread(); }).join();
    });
    worker.join();
    EXPECT_EQ(before, main);
    EXPECT_EQ(after, std::min(before + 5, 19));
    EXPECT_EQ(child, after);
    EXPECT_EQ(niceOfThisThread(), main);
}
#endif
