#pragma once

#include <coroutine>
#include <exception>
#include <utility>

// Work that stops where it stands and goes on from there later: a coroutine
// returning Resumable suspends itself (co_await std::suspend_always{}) when
// its own deadline has passed, and resume() runs it on to its end or its
// next stop. Nothing runs before the first resume(). Whatever its body
// refers to (parameters by reference, the deadline it looks at) must live
// until it is over or dropped.
class Resumable
{
public:
    struct promise_type {
        Resumable get_return_object()
        {
            return Resumable(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Resumable() = default;
    Resumable(Resumable &&other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Resumable &operator=(Resumable &&other) noexcept
    {
        if (this != &other) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Resumable(const Resumable &) = delete;
    Resumable &operator=(const Resumable &) = delete;
    ~Resumable()
    {
        if (m_handle)
            m_handle.destroy();
    }

    // Runs on to the end or the next stop; true once over.
    bool resume()
    {
        if (m_handle && !m_handle.done())
            m_handle.resume();
        return isOver();
    }
    bool isOver() const { return !m_handle || m_handle.done(); }

private:
    explicit Resumable(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    std::coroutine_handle<promise_type> m_handle;
};
