/*
 * Builds the scrolling form with its Save button and decides whether the window may close. The
 * close button, a close event and quitting each put the same question, where 1000 means save, 1002
 * means close without saving and any other answer keeps the window open. A property set on the
 * window marks it as settled, so that the close which follows an answer does not ask again. The
 * asking functions work on the window and save action passed to them, not on members of this
 * class.
 */
#include "uikit/chrome/NewRecordWindow.h"

#include "platform/Alert.h"
#include "platform/Localization.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

NewRecordWindow::NewRecordWindow(const Frame &frame, QWidget *parent) : GeneralWindow(parent)
{
    setObjectName(QString::fromLatin1(frame.objectName));
    // An accepted close also deletes the window, so code that runs on after a question or a save
    // can't assume it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setTitleToolBar(QMLocalized(frame.title));
    resize(frame.size);
    QWidget *content = setUpTitleBar();
    // The title bar's close button asks first (closeEvent asks the others).
    if (WindowButton *close = standardWindowButton(0)) {
        close->setObjectName(QStringLiteral("buttonClose"));
        // Drops the connections from this button's clicked signal to the window, so that a click
        // does not also run an earlier handler that would bypass the question.
        disconnect(close, &QAbstractButton::clicked, this, nullptr);
        connect(close, &QAbstractButton::clicked, this, &NewRecordWindow::clickButtonClose);
    }

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scrollViewMain = new QScrollArea(content);
    m_scrollViewMain->setObjectName(QString::fromLatin1(frame.scrollName));
    m_scrollViewMain->setFrameShape(QFrame::NoFrame);
    // The document view follows the viewport's width, so with the horizontal bar off the rows have
    // to fit that width and only scroll vertically.
    m_scrollViewMain->setWidgetResizable(true);
    m_scrollViewMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scrollViewMain, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 10, 20, 14);
    bottom->addStretch(1);
    m_buttonSave = new QMButton(QMLocalized("Save"), content);
    m_buttonSave->setObjectName(QStringLiteral("buttonSave"));
    m_buttonSave->setFont(QMFont::SFUIDisplayRegular14());
    connect(m_buttonSave, &QPushButton::clicked, this, [this] { clickButtonSave(); });
    bottom->addWidget(m_buttonSave);
    layout->addLayout(bottom);

    // Made without a parent because setWidget takes ownership. Its layout is installed before that
    // call, as QScrollArea expects.
    m_documentViewScroll = new QWidget;
    m_documentViewScroll->setObjectName(QStringLiteral("documentViewScroll"));
    m_rowStack = new QVBoxLayout(m_documentViewScroll);
    m_rowStack->setContentsMargins(0, 0, 0, 0);
    m_rowStack->setSpacing(0);
    m_scrollViewMain->setWidget(m_documentViewScroll);
}

QColor NewRecordWindow::saveTitleColor(bool enabled)
{
    return enabled ? QMColor::standartTextColor() : QColor(176, 181, 192);
}

void NewRecordWindow::setSaveEnabled(bool enabled)
{
    m_buttonSave->setEnabled(enabled);
    m_buttonSave->setTitleColor(saveTitleColor(enabled));
    m_buttonSave->adjustSize();
}

void NewRecordWindow::clickButtonClose()
{
    // Asks whatever holdsInput says, unlike the close event.
    askToSave(this, [this] { clickButtonSave(); });
}

void NewRecordWindow::askToSave(QWidget *window, const std::function<void()> &save)
{
    // After 1000 it is up to the save action to close the window; nothing here does. Answers other
    // than the two tested leave the window as it is.
    const int answer = Alert::run(QMAlert::alertDontSave());
    if (answer == 1000)
        save();
    else if (answer == 1002)
        closeSettled(window);
}

namespace
{
// Set on a window whose close asks nothing any more.
constexpr const char *kCloseSettled = "qmCloseSettled";
} // namespace

void NewRecordWindow::closeSettled(QWidget *window)
{
    // The mark has to come before close(), which sends the close event at once; without it
    // closeEvent could ask a second time.
    window->setProperty(kCloseSettled, true);
    // Closing from inside its close event, Qt does nothing: the asking
    // event sees the mark and lets the window go.
    window->close();
}

bool NewRecordWindow::askOnCloseEvent(QWidget *window, bool holdsInput, const std::function<void()> &save)
{
    // Closes without a question when there is nothing to lose or the question has been answered.
    if (!holdsInput || window->property(kCloseSettled).toBool())
        return true;
    const int answer = Alert::run(QMAlert::alertDontSave());
    // No mark is needed here: the close event is already under way and the caller lets it through.
    if (answer == 1002)
        return true;
    if (answer == 1000) {
        save();
        // A Save that closed the window marked it settled; a refused one
        // keeps it open, showing why.
        return window->property(kCloseSettled).toBool();
    }
    return false;
}

void NewRecordWindow::closeEvent(QCloseEvent *event)
{
    if (!askOnCloseEvent(this, holdsInput(), [this] { clickButtonSave(); })) {
        // An ignored event keeps the window open, and with it the user's input.
        event->ignore();
        return;
    }
    GeneralWindow::closeEvent(event);
}

void NewRecordWindow::tellChoicesDeleted(const QString &title, const QString &message)
{
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.buttons = QStringList{QMLocalized("OK")};
    // With a single button there is no choice to act on, so the answer is dropped.
    Alert::run(request);
}

namespace
{
void bringToFront(QWidget *window)
{
    // Showing a minimised window does not restore it, so that comes first.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

bool NewRecordWindow::askToSaveAtQuit(QWidget *window, bool holdsInput, const std::function<void()> &save)
{
    // True lets the quit go on, false stops it. A window without input is neither raised nor asked
    // about.
    if (!holdsInput)
        return true;
    // The question is about this window: it comes to the front first.
    QPointer<QWidget> asked(window);
    bringToFront(window);
    const int answer = Alert::run(QMAlert::alertDontSave());
    // The alert waits for the user while events go on being handled, so the window may have been
    // deleted meanwhile; then nothing is left to save.
    if (!asked)
        return true;
    if (answer == 1002) {
        closeSettled(window);
        return true;
    }
    if (answer != 1000)
        return false;
    save();
    // A saved window has closed; one still open refused its Save and shows why
    // (its alert, or the field that needs a value).
    if (!asked || !asked->isVisible())
        return true;
    // The save may have put an alert or another window in front, so this one is raised again.
    bringToFront(asked);
    return false;
}

bool NewRecordWindow::settleBeforeQuit()
{
    return askToSaveAtQuit(this, holdsInput(), [this] { clickButtonSave(); });
}
