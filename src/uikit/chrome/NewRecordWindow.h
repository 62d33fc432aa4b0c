#pragma once

#include "uikit/chrome/GeneralWindow.h"

#include <QColor>
#include <QSize>
#include <functional>

class QMButton;
class QScrollArea;
class QVBoxLayout;

// The frame of the windows that create one record (task, project, contact,
// company): the title bar, whose close button asks before closing, a
// scrolling page whose rows the window stacks, and the Save button under
// it, which the window enables while its record can be saved.
class NewRecordWindow : public GeneralWindow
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

private:
    QScrollArea *m_scrollViewMain = nullptr;
    QWidget *m_documentViewScroll = nullptr;
    QVBoxLayout *m_rowStack = nullptr;
    QMButton *m_buttonSave = nullptr;
};
