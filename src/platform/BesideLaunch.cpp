#include "platform/BesideLaunch.h"

#include <QCoreApplication>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex lock;
// Never destroyed: joined by the application's post routine, or left to a
// quick exit.
std::vector<std::thread> *const running = new std::vector<std::thread>;

void joinAll()
{
    std::vector<std::thread> all;
    {
        const std::lock_guard<std::mutex> hold(lock);
        all.swap(*running);
    }
    for (std::thread &t : all)
        if (t.joinable())
            t.join();
}
} // namespace

void BesideLaunch::start(std::function<void()> work)
{
    const std::lock_guard<std::mutex> hold(lock);
    // The post routines run once, with the application object's end: a
    // later application registers anew.
    if (running->empty())
        qAddPostRoutine(joinAll);
    running->emplace_back(std::move(work));
}
