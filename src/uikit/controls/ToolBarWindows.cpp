#include "uikit/controls/ToolBarWindows.h"

#include <QHash>

namespace
{

struct Registry {
    QHash<int, ToolBarWindows::Maker> makers;
    std::function<QWidget *()> mainWindow;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void ToolBarWindows::setMaker(ToolBarCommand command, Maker maker)
{
    registry().makers.insert(int(command), std::move(maker));
}

bool ToolBarWindows::hasMaker(ToolBarCommand command)
{
    const auto it = registry().makers.constFind(int(command));
    return it != registry().makers.constEnd() && *it;
}

QWidget *ToolBarWindows::make(ToolBarCommand command)
{
    return hasMaker(command) ? registry().makers.value(int(command))() : nullptr;
}

void ToolBarWindows::setMainWindow(std::function<QWidget *()> mainWindow)
{
    registry().mainWindow = std::move(mainWindow);
}

QWidget *ToolBarWindows::mainWindow()
{
    return registry().mainWindow ? registry().mainWindow() : nullptr;
}

void ToolBarWindows::clear()
{
    registry() = Registry();
}
