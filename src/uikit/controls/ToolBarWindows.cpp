#include "uikit/controls/ToolBarWindows.h"

#include <QHash>
#include <QWidget>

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

void ToolBarWindows::beginSheet(QWidget *sheet, QWidget *parent)
{
    if (!sheet || !parent)
        return;
    sheet->setParent(parent, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    // A sheet hangs from the top of its window, under the title area,
    // centred across it.
    const QRect frame = parent->geometry();
    sheet->move(frame.x() + (frame.width() - sheet->width()) / 2, frame.y() + SheetTop);
}

void ToolBarWindows::clear()
{
    registry() = Registry();
}
