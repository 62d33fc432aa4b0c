#include "platform/Workspace.h"

#include <QDesktopServices>

namespace {
Workspace::Opener &opener()
{
    static Workspace::Opener fn;
    return fn;
}
} // namespace

bool Workspace::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void Workspace::setOpener(Opener fn) { opener() = std::move(fn); }
