#pragma once

#include <csignal>
#include <sys/resource.h>

// Writes of this process fail past `bytes` into any file while it lives,
// as on a disk that has filled up (the system says "File too large"): the
// store's saves and photo files alike. The signal such a write raises is
// ignored meanwhile, so that the write only fails.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes = 1024)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit full = m_before;
        full.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
};
