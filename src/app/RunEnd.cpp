/*
 * Closes the stores and writes the settings before the bounded wait, because the forced exit skips
 * destructors and exit handlers.
 */
#include "app/RunEnd.h"

#include "platform/BesideLaunch.h"
#include "platform/UserDefaults.h"
#include "store/StoreStacks.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

int RunEnd::finish(int code, std::chrono::milliseconds limit)
{
    StoreStacks::closeAll();
    UserDefaults::standard().synchronize();
    if (!BesideLaunch::finish(limit)) {
        qWarning("Work beside the launch did not end; the run ends without it");
        // _Exit need not flush stdio buffers.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
