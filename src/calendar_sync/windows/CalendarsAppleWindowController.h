#pragma once

#include "uikit/chrome/GeneralWindow.h"

#include <QPointer>

class CalendarChooserModel;
class Label;
class QLabel;
class QMenu;
class QPushButton;
class TableViewExtended;

// The calendar chooser, a sheet on the main window (no title bar, no window
// buttons; its title is a label inside it): the system's calendars
// under their accounts, a click chooses or unchooses one (stored at once), a
// right click on a writable one offers "Set Default", "Done" syncs.
class CalendarsAppleWindowController : public GeneralWindow
{
    Q_OBJECT
public:
    explicit CalendarsAppleWindowController(QWidget *parent = nullptr);

    // The toolbar's "Calendars" button opens a new one through this maker.
    static void install();

    CalendarChooserModel *model() const { return m_model; }
    TableViewExtended *tableViewImport() const { return m_table; }
    QMenu *menuCalendarEdit() const { return m_menu; }
    // Without calendars: what the sheet says instead (no access, or none
    // in the folder), and where calendars are looked for.
    QLabel *noAccessLabel() const { return m_noAccess; }
    QLabel *emptyDetailLabel() const { return m_emptyDetail; }
    Label *titleLabel() const { return m_title; }
    QPushButton *buttonSave() const { return m_buttonSave; }
    qint64 rightClickedRow() const { return m_rightClickedRow; }
    // How many times "Set Default" was offered.
    int menusShown() const { return m_menusShown; }

    void didClickedRow(int row);
    // Records the row; a writable calendar's row pops up the menu.
    void didRightMouseClickkedRow(int row, const QPoint &globalPos);
    void clickSubMenuItemSetDefault();
    // Stores the choice, syncs, posts "iCloudChange" once and ends the sheet
    // (10 ms later, as the click returns first).
    void clickButtonSave();

private:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 470;

    void finishSave();
    void showEmptyState();
    static QString emptyStateTitle();
    static QString emptyStateDetail();

    CalendarChooserModel *m_model = nullptr;
    TableViewExtended *m_table = nullptr;
    QMenu *m_menu = nullptr;
    Label *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_noAccess = nullptr;
    QLabel *m_emptyDetail = nullptr;
    QPushButton *m_buttonSave = nullptr;
    qint64 m_rightClickedRow = -1;
    int m_menusShown = 0;
    bool m_saving = false;
};
