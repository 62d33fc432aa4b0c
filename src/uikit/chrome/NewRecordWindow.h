#pragma once

#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/PendingInput.h"

#include <QColor>
#include <QSize>
#include <functional>

class QMButton;
class QScrollArea;
class QVBoxLayout;

// The frame of the windows that create one record (task, project, contact,
// company): the title bar, whose close button asks before closing, a
// scrolling page whose rows the window stacks, and the Save button under
// it, which the window enables while its record can be saved. A quit asks
// as the close button does when the window holds input (PendingInput), and
// so does every other close (Alt+F4, the window manager's Close).
class NewRecordWindow : public GeneralWindow, public PendingInput
{
    Q_OBJECT
public:
    struct Frame {
        const char *objectName = "";
        // Localized for the title bar.
        const char *title = "";
        QSize size;
        const char *scrollName = "scrollViewMain";
    };

    QScrollArea *scrollViewMain() const { return m_scrollViewMain; }
    QWidget *documentViewScroll() const { return m_documentViewScroll; }
    QMButton *buttonSave() const { return m_buttonSave; }

    virtual void clickButtonSave() = 0;
    // The title bar's close button (see askToSave).
    void clickButtonClose();

    // Asks before a window of a record not yet saved closes: "Save" runs
    // save, "Don't Save" closes the window; Escape or closing the alert
    // answers Cancel, never "Don't Save".
    static void askToSave(QWidget *window, const std::function<void()> &save);
    // The same question before a quit, for a window holding input (an
    // untouched one is left alone): true when the window is done with (saved
    // and closed, or "Don't Save"); false for "Cancel" and for a Save the
    // window refused, which leaves it in front.
    static bool askToSaveAtQuit(QWidget *window, bool holdsInput, const std::function<void()> &save);

    // PendingInput: the close question, "Save" running clickButtonSave.
    bool settleBeforeQuit() override;

    // Closes a window whose question is settled (saved, "Don't Save"):
    // its close event asks nothing.
    static void closeSettled(QWidget *window);
    // A close event of a window holding input that is not settled asks the
    // close question: "Save" saves (the window closes when its save did),
    // "Cancel" keeps the window, "Don't Save" lets it close. Answers
    // whether the event is to be accepted.
    static bool askOnCloseEvent(QWidget *window, bool holdsInput, const std::function<void()> &save);

    // The choices of this window that were deleted while it was open: one
    // alert with their names.
    static void tellChoicesDeleted(const QString &title, const QString &message);

    // The enabled Save's title colour, and the disabled one.
    static QColor saveTitleColor(bool enabled);

protected:
    NewRecordWindow(const Frame &frame, QWidget *parent = nullptr);

    // The page's stack, no margins or spacing; the window adds its rows.
    QVBoxLayout *rowStack() const { return m_rowStack; }
    void setSaveEnabled(bool enabled);
    // Escape asks as the close button does: typed values are never dropped
    // without a question.
    void cancelOperation() override { clickButtonClose(); }
    void closeEvent(QCloseEvent *event) override;

private:
    QScrollArea *m_scrollViewMain = nullptr;
    QWidget *m_documentViewScroll = nullptr;
    QVBoxLayout *m_rowStack = nullptr;
    QMButton *m_buttonSave = nullptr;
};
