#include "task_editor/RepeatPickerWindow.h"

#include "recurrence/widgets/RepeatPicker.h"
#include "uikit/chrome/DialogKeys.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/fields/QMButton.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

RepeatPickerWindow::RepeatPickerWindow(QWidget *editor) : QObject(editor), m_editor(editor)
{
    m_picker = new RepeatPicker;
    m_picker->setObjectName(QStringLiteral("repeatPicker"));
    m_picker->hide();
    connect(m_picker, &RepeatPicker::finished, this, &RepeatPickerWindow::close);
}

RepeatPicker *RepeatPickerWindow::controller() const
{
    return m_picker;
}

GeneralWindow *RepeatPickerWindow::repearWindow() const
{
    return m_window;
}

RepeatPickerWindow::~RepeatPickerWindow()
{
    takePickerBack();
    delete m_window;
    delete m_picker;
}

void RepeatPickerWindow::takePickerBack()
{
    if (m_picker && m_picker->parent()) {
        m_picker->hide();
        m_picker->setParent(nullptr);
    }
}

void RepeatPickerWindow::open(QWidget *repeatRow)
{
    if (!m_picker || !m_editor)
        return;
    close();
    QWidget *editorWindow = m_editor->window();
    auto *window = new GeneralWindow(editorWindow);
    window->setObjectName(QStringLiteral("repearWindow"));
    // A dialog of the editor: the window manager gives it the keyboard and
    // keeps it above the editor (a tool window got neither everywhere).
    window->setWindowFlag(Qt::Dialog, true);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *content = window->setUpTitleBar();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picker);
    m_picker->show();
    // Return is OK wherever the focus is (the Frequency pop-up included),
    // Escape is Cancel.
    DialogKeys::install(window, m_picker->buttonOK(), m_picker->buttonCancel());
    window->installEventFilter(this);
    m_window = window;
    window->adjustSize();
    const QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    window->resize(size);
    // Centred over the editor; at the Repeat row's height on screen, kept on
    // the screen.
    const QRect editorFrame = editorWindow->frameGeometry();
    int x = editorFrame.x() + (editorFrame.width() - size.width()) / 2;
    int y = repeatRow ? repeatRow->mapToGlobal(QPoint(0, 0)).y() : editorFrame.y();
    if (QScreen *screen = editorWindow->screen()) {
        const QRect available = screen->availableGeometry();
        y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() - size.height()));
        x = std::clamp(x, available.left(), std::max(available.left(), available.right() - size.width()));
    }
    window->move(x, y);
    window->show();
    window->raise();
    window->activateWindow();
}

void RepeatPickerWindow::close()
{
    if (!m_window)
        return;
    GeneralWindow *window = m_window;
    m_window = nullptr;
    takePickerBack();
    window->removeEventFilter(this);
    window->close();
}

bool RepeatPickerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by its own close button: the picker stays with the editor.
    if (watched == m_window && event->type() == QEvent::Close)
        takePickerBack();
    return QObject::eventFilter(watched, event);
}
