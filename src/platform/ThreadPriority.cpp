#include "platform/ThreadPriority.h"

#include <QtGlobal>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void ThreadPriority::lowerForBackgroundWork()
{
#ifdef Q_OS_LINUX
    // On Linux a nice value is per thread: a higher one gives the thread a
    // smaller share of a processor it has to share, and takes nothing from
    // it while a processor is free.
    constexpr int Step = 5;
    const auto tid = id_t(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, std::min(now + Step, 19));
#endif
}
