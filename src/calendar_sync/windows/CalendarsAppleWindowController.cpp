/*
 * Builds the calendar chooser as a sheet of fixed size and carries the user's clicks to its model.
 * The constructor refreshes the event store, loads the model and only then lays out the table, or
 * puts a message over it when there are no rows. A left click toggles a calendar; a right click
 * notes the row and opens the menu, whose action later reads that row. Done runs in two parts, the
 * click and a short timer, and the second part syncs, saves, notifies and closes.
 */
#include "calendar_sync/windows/CalendarsAppleWindowController.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/windows/CalendarChooserDelegate.h"
#include "calendar_sync/windows/CalendarChooserModel.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/calendar/EventStore.h"
#include "store/DBWorker.h"
#include "uikit/chrome/DialogKeys.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TableViewExtended.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

void CalendarsAppleWindowController::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::Calendars, [] { return new CalendarsAppleWindowController; });
}

CalendarsAppleWindowController::CalendarsAppleWindowController(QWidget *parent) : GeneralWindow(parent)
{
    setObjectName(QStringLiteral("calendarsAppleWindow"));
    // Closing frees the window, and with it the model, table and menu, which are its children; the
    // toolbar's maker creates a new one each time.
    setAttribute(Qt::WA_DeleteOnClose);
    // A sheet has no title bar and no window buttons: its title is a label
    // inside it, and it ends by Done or Escape. The window keeps the title
    // for the window system.
    setTitleToolBar(QMLocalized("Calendars"));
    // A sheet of one size: the window manager offers no maximise.
    setFixedSize(kWidth, kHeight);
    QWidget *content = this;

    // The folders as they are now: a calendar made since the app last came
    // to the front is offered too.
    if (CalendarEvent::hasAccesToAppleCalendar())
        CalendarEvent::eventStore()->refresh();
    m_model = new CalendarChooserModel(this);
    m_model->load();

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    m_title = new Label(QMLocalized("Calendars"), content);
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setFont(QMFont::SFUIDisplayMedium14());
    m_title->setTextColor(QMColor::standartTextColor());
    column->addWidget(m_title);
    m_hint = new QLabel(
        QMLocalized("To set default calendar right mouse button click the required calendar title"), content);
    m_hint->setObjectName(QStringLiteral("textInfoSetDefault"));
    m_hint->setWordWrap(true);
    m_hint->setFont(QMFont::SFUIDisplayRegular12());
    // A copy of the label's own palette, so that only the text colour changes.
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, QMColor::standartTextColor());
    m_hint->setPalette(hintPalette);
    column->addWidget(m_hint);

    m_table = new TableViewExtended(content);
    m_table->setObjectName(QStringLiteral("tableViewImport"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CalendarChooserDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Headers are 30 pixels high and calendars 35, so the view must ask the delegate for each
    // row's height and not use one for all.
    m_table->setUniformItemSizes(false);
    m_table->setFrameShape(QFrame::NoFrame);
    // The selector matches by object name: it works only with the name given to the table above.
    m_table->setStyleSheet(QStringLiteral("QListView#tableViewImport { background: white; border: 1px solid "
                                          "rgb(213, 213, 214); border-radius: 4px; }"));
    column->addWidget(m_table, 1);
    connect(m_table, &TableViewExtended::rowClicked, this, &CalendarsAppleWindowController::didClickedRow);
    connect(m_table, &TableViewExtended::rowRightClicked, this,
            [this](int row, const QPoint &pos) { didRightMouseClickkedRow(row, pos); });

    // One menu serves all rows. Its action carries no row, so the right click has to record one
    // before the menu opens.
    m_menu = new QMenu(this);
    QAction *setDefault = m_menu->addAction(QMLocalized("Set Default"));
    connect(setDefault, &QAction::triggered, this,
            &CalendarsAppleWindowController::clickSubMenuItemSetDefault);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_buttonSave = new QMButton(QMLocalized("Done"), content);
    m_buttonSave->setObjectName(QStringLiteral("buttonSave"));
    connect(m_buttonSave, &QPushButton::clicked, this, &CalendarsAppleWindowController::clickButtonSave);
    buttons->addWidget(m_buttonSave);
    column->addLayout(buttons);
    // Return is Done; Escape closes the sheet as its Cancel (the choice is
    // stored at every click, nothing is synchronised).
    DialogKeys::install(this, m_buttonSave);

    // Looked at once only: clicks change the choice, not the number of rows.
    if (m_model->rowCount() == 0)
        showEmptyState();
}

QString CalendarsAppleWindowController::emptyStateTitle()
{
    return CalendarEvent::hasAccesToCalendar() ? QMLocalized("No calendars yet")
                                               : QMLocalized("No access to the system calendar");
}

// Empty when the store names no folder; the sheet then shows the title alone.
QString CalendarsAppleWindowController::emptyStateDetail()
{
    QString folder = CalendarEvent::eventStore()->location();
    if (folder.isEmpty())
        return {};
    const QString home = QDir::homePath();
    // The slash keeps a folder that merely begins like the home folder from being shortened: with
    // the home “/home/a”, “/home/a/cal” becomes “~/cal”, while “/home/ab/cal” stays. This comes
    // before the native separators are put in, as the comparison is made with forward slashes.
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    folder = QDir::toNativeSeparators(folder);
    return CalendarEvent::hasAccesToCalendar()
               ? QMLocalized("Quillmate looks for calendars in “%1”: a folder for each calendar, "
                             "an .ics file for each event.")
                     .arg(folder)
               : QMLocalized("Quillmate reads the system calendar from “%1”; the folder cannot be read, "
                             "or access to it was refused.")
                     .arg(folder);
}

void CalendarsAppleWindowController::showEmptyState()
{
    // No access, or no calendar in the folder: each said as it is, with
    // where the calendars are looked for.
    m_noAccess = new QLabel(emptyStateTitle(), this);
    m_noAccess->setObjectName(QStringLiteral("noAccessLabel"));
    m_noAccess->setTextFormat(Qt::PlainText);
    m_noAccess->setAlignment(Qt::AlignCenter);
    m_noAccess->setFont(QMFont::SFUIDisplayLight20());
    QPalette palette = m_noAccess->palette();
    palette.setColor(QPalette::WindowText, QMColor::standartTextGrayColor());
    m_noAccess->setPalette(palette);
    // Placed by hand and not by the layout, which works because the sheet's size is fixed. At a
    // height of 470 the title covers 195 to 245, and the detail starts at 245, directly below.
    // Both are raised, as they lie over the empty table.
    m_noAccess->setGeometry(8, int(height() * 0.5 - 40), width() - 16, 50);
    m_noAccess->raise();
    const QString detail = emptyStateDetail();
    if (detail.isEmpty())
        return;
    m_emptyDetail = new QLabel(detail, this);
    m_emptyDetail->setObjectName(QStringLiteral("emptyDetailLabel"));
    // The text holds a folder's path, which must not be taken for markup.
    m_emptyDetail->setTextFormat(Qt::PlainText);
    m_emptyDetail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_emptyDetail->setWordWrap(true);
    // The folder can be copied from here.
    m_emptyDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_emptyDetail->setFont(QMFont::SFUIDisplayRegular12());
    m_emptyDetail->setPalette(palette);
    m_emptyDetail->setGeometry(32, int(height() * 0.5 + 10), width() - 64, 60);
    m_emptyDetail->raise();
}

void CalendarsAppleWindowController::didClickedRow(int row)
{
    // The result is not needed: a header or a calendar that cannot be stored leaves the model as
    // it was.
    m_model->toggle(row);
}

void CalendarsAppleWindowController::didRightMouseClickkedRow(int row, const QPoint &globalPos)
{
    const SystemCalendar *calendar = m_model->calendarAt(row);
    if (!calendar)
        return;
    // Recorded for a read-only calendar too, though no menu follows; a header returns above and
    // leaves the last row in place.
    m_rightClickedRow = row;
    // A read-only calendar cannot become the default: no menu.
    if (calendar->allowsContentModifications && CalendarEvent::isRepresentable(*calendar)) {
        ++m_menusShown;
        // popup() returns at once, so the choice arrives later through the action's signal, when
        // the clicked row is known only from the member.
        m_menu->popup(globalPos);
    }
}

void CalendarsAppleWindowController::clickSubMenuItemSetDefault()
{
    // The model looks the row up again and checks that it is writable; the initial -1 finds no
    // calendar and stores nothing.
    m_model->setDefault(int(m_rightClickedRow));
}

void CalendarsAppleWindowController::clickButtonSave()
{
    // A second click within the timer's 10 ms would otherwise start a second sync. The flag is
    // never lowered, as the sheet closes at the end.
    if (m_saving)
        return;
    m_saving = true;
    // With the window as the timer's context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(10, this, &CalendarsAppleWindowController::finishSave);
}

void CalendarsAppleWindowController::finishSave()
{
    // Without access the model was loaded with an empty choice; storing that would wipe the one
    // kept from before, so the sheet only closes.
    if (CalendarEvent::hasAccesToCalendar()) {
        m_model->savedChooseCalendars();
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
        // The tasks the sync made are kept at once.
        DBWorker::saveContextAndGoOn();
        // Posted after the sync and the save, so that whoever listens is told once the new tasks
        // have been handed to the store.
        NotificationCenter::defaultCenter().post(QStringLiteral("iCloudChange"));
    }
    close();
}
