#include "platform/BesideLaunch.h"

#include <QCoreApplication>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex lock;
std::condition_variable ended;
struct Work {
    std::thread thread;
    std::shared_ptr<bool> done; // under `lock`
};
// Never destroyed: joined by finish() or the application's post routine,
// or left to the process's end.
std::vector<Work> *const running = new std::vector<Work>;

// Joins the work that is over; with `limit`, waits that long for the rest
// first. Whether none is left.
bool joinEnded(std::chrono::milliseconds limit)
{
    std::vector<Work> over;
    bool all = false;
    {
        std::unique_lock<std::mutex> hold(lock);
        const auto allDone = [] {
            for (const Work &w : *running)
                if (!*w.done)
                    return false;
            return true;
        };
        all = ended.wait_for(hold, limit, allDone);
        for (auto it = running->begin(); it != running->end();) {
            if (*it->done) {
                over.push_back(std::move(*it));
                it = running->erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Work &w : over)
        if (w.thread.joinable())
            w.thread.join();
    return all;
}

void joinAll()
{
    // Work still under way after a few seconds is left as it is: waiting
    // for it could never end.
    joinEnded(std::chrono::seconds(5));
}
} // namespace

void BesideLaunch::start(std::function<void()> work)
{
    const std::lock_guard<std::mutex> hold(lock);
    // The post routines run once, with the application object's end: a
    // later application registers anew.
    if (running->empty())
        qAddPostRoutine(joinAll);
    auto done = std::make_shared<bool>(false);
    running->push_back({std::thread([work = std::move(work), done] {
                            work();
                            const std::lock_guard<std::mutex> hold(lock);
                            *done = true;
                            ended.notify_all();
                        }),
                        done});
}

bool BesideLaunch::finish(std::chrono::milliseconds limit)
{
    return joinEnded(limit);
}
