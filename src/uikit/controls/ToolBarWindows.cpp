#include "uikit/controls/ToolBarWindows.h"

#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/WindowButton.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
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

// Keeps a sheet hanging from its window while the window moves or resizes.
class SheetFollower : public QObject
{
public:
    SheetFollower(QWidget *sheet, QWidget *parent) : QObject(sheet), m_sheet(sheet), m_parent(parent)
    {
        setObjectName(QStringLiteral("sheetFollower"));
        parent->installEventFilter(this);
    }
    ~SheetFollower() override
    {
        if (m_parent)
            m_parent->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_parent && m_sheet && m_sheet->parentWidget() == m_parent &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            m_sheet->move(ToolBarWindows::sheetGeometry(m_sheet->size(), m_parent->geometry()).topLeft());
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_parent;
};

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
    // A sheet draws its own chrome: the window manager frames it with no
    // title bar of its own (no minimise, maximise or close of its own).
    sheet->setParent(parent, Qt::Sheet | Qt::FramelessWindowHint);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->move(sheetGeometry(sheet->size(), parent->geometry()).topLeft());
    // A sheet has no window buttons: it ends by its own buttons and Escape,
    // and minimised alone it would leave the window blocked by a sheet no
    // one sees.
    if (auto *kitWindow = qobject_cast<FramelessWindow *>(sheet)) {
        for (int kind = 0; kind < 3; ++kind)
            kitWindow->standardWindowButton(kind)->hide();
        kitWindow->standardWindowButton(1)->setEnabled(false);
    }
    if (!sheet->findChild<QObject *>(QStringLiteral("sheetFollower"), Qt::FindDirectChildrenOnly))
        new SheetFollower(sheet, parent);
}

QRect ToolBarWindows::sheetGeometry(const QSize &sheet, const QRect &parent)
{
    // It hangs from the top of its window, under the title area, centred
    // across it.
    return QRect(QPoint(parent.x() + (parent.width() - sheet.width()) / 2, parent.y() + SheetTop), sheet);
}

void ToolBarWindows::clear()
{
    registry() = Registry();
}
