/*
 * Turns scripted steps on the projects screens into clicks, popover choices or a pushed panel, and
 * reads the same screens back as JSON. The dispatcher asks handles whether a verb belongs here,
 * and step then finds the target widget afresh and acts on it, so no widget pointer is kept from
 * one call to the next. Steps answer false when their target is absent; the state functions answer
 * a JSON null when their screen is not on show. Verbs about the list depend on which list the main
 * window shows at that moment.
 */
#include "ProjectsProbe.h"

#include "FilterProbe.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "platform/UserDefaults.h"
#include "cards/ContactItemView.h"
#include "projects/FilterProject.h"
#include "projects/FilterProjectController.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectsTabsTableCell.h"
#include "projects/ProjectsViewController.h"
#include "projects/WindowNewProjects.h"
#include "model/QMDate.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/views/TableViewExtended.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RowItemView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace
{
// Searches the descendants of each visible top-level window and returns the first visible match,
// or null. A window is not among its own descendants, so a top-level widget that is itself a T is
// not found.
template <class T> T *visibleNamed(const QString &name)
{
    // The window in front first: the active one, then the others.
    QList<QWidget *> windows = QApplication::topLevelWidgets();
    // The active window is also in the list at its own place. It is therefore looked through a
    // second time when nothing matched, which changes nothing in the result.
    if (QWidget *active = QApplication::activeWindow())
        windows.prepend(active);
    for (QWidget *tl : windows) {
        if (!tl->isVisible())
            continue;
        // Several widgets may carry the same name, for example one of them on a hidden page, so
        // each match is tested for visibility instead of taking the first.
        for (T *child : tl->findChildren<T *>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}

// Null both without a main window and while another kind of list is on show. Callers use it as the
// test for whether the projects list can be worked on.
ProjectsViewController *shownList(MainWindowController *main)
{
    return main ? qobject_cast<ProjectsViewController *>(main->listOnShow()) : nullptr;
}

// An unset date becomes a JSON null, so its key stays in the state and cannot be mistaken for an
// empty text.
QJsonValue date(const QDateTime &d)
{
    return d.isValid() ? QJsonValue(d.toString(Qt::ISODate)) : QJsonValue();
}

// Delegate=All|None|NAME;NAME...
bool pickContacts(QMPopUp *list, const QString &value)
{
    if (!list)
        return false;
    // "All" and "None" travel as the flag with an empty name list. Otherwise the names are split
    // at semicolons, so "Ann;Bob" marks two names, and a name may itself hold a comma. An empty
    // value counts as "None".
    const bool all = value == QLatin1String("All");
    const bool none = value.isEmpty() || value == QLatin1String("None");
    return FilterProbe::markList(list, all || none ? QStringList() : value.split(QLatin1Char(';')), all);
}

// Takes the way of the popover's Done button: the popover is opened and the field's delegate is
// told the old and the new date, so the owner's own handling of a picked date runs.
bool pickDate(DatePicker *field, const QString &text)
{
    // A day that does not exist, such as 30 February, gives an invalid date and ends the step
    // before any popover opens.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!field || !day.isValid())
        return false;
    field->showDatePicker();
    // The new value is noon of the picked day in local time, which keeps it clear of both
    // midnights. A field without a delegate gets no report.
    if (DatePickerDelegate *d = field->delegatePicker())
        d->datePickerClickButtonDone(field, field->dateValue(), QDateTime(day, QTime(12, 0)), 0);
    // The delegate may have closed the popover already, so it is hidden only when still open.
    if (field->isShowingPopover())
        field->hiddenDatePickerPopover();
    return true;
}

// Clicks the first row whose title matches exactly; with duplicate titles the later rows cannot be
// reached. True means that the click was sent, not that the list reacted to it.
bool listRow(MainWindowController *main, const QString &title, bool twice)
{
    ProjectsViewController *list = shownList(main);
    if (!list)
        return false;
    TableViewExtended *table = list->tableViewProjects();
    ProjectListModel *model = list->model();
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->projectAt(i)->title() != title)
            continue;
        const QModelIndex index = model->index(i, 0);
        // Scrolling has to come before visualRect, which answers in viewport coordinates: for a
        // row out of view the point would lie outside the viewport and the click would miss it.
        table->scrollTo(index);
        const QPoint at = table->visualRect(index).center();
        table->setFocus();
        if (twice)
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        return true;
    }
    return false;
}

bool filterStep(MainWindowController *main, const QString &arg)
{
    ProjectsViewController *list = shownList(main);
    // Only the first equals sign divides, so "Category=A=B" gives the key "Category" and the value
    // "A=B". An argument without one is refused.
    const int eq = arg.indexOf(QLatin1Char('='));
    if (!list || eq < 0)
        return false;
    const QString key = arg.left(eq), value = arg.mid(eq + 1);
    // The lambda serves the four lists specific to the projects filter and answers false for other
    // keys. It holds key and value by reference, so it must not be kept beyond this call.
    return FilterProbe::popoverStep(list->buttonFilter(), key, value, [&key, &value](FilterProjectController *c) {
        if (key == QLatin1String("Category"))
            return FilterProbe::choose(c->popUpButtonCategory, value);
        if (key == QLatin1String("Status"))
            return FilterProbe::choose(c->popUpButtonStatus, value);
        if (key == QLatin1String("Priority"))
            return FilterProbe::choose(c->popUpButtonPriority, value);
        if (key == QLatin1String("Delegate"))
            return pickContacts(c->popUpContact, value);
        return false;
    });
}

// Reports the rows that take up room, in the order given. A row folded to height 0 is left out
// even if it is not hidden. Visibility is judged relative to the given container, so the result
// does not depend on whether that container is itself on screen.
QJsonArray rowsOf(const std::vector<RowItemView *> &rows, QWidget *in)
{
    QJsonArray out;
    for (RowItemView *row : rows)
        if (row->height() > 0 && row->isVisibleTo(in))
            out.append(QJsonObject{{QStringLiteral("name"), row->objectName()},
                                   {QStringLiteral("height"), row->height()}});
    return out;
}

// An absent list and an empty one both give an empty array. The pointers in the list must not be
// null.
QJsonArray namesOf(const std::optional<std::vector<EntityContacts *>> &contacts)
{
    QJsonArray out;
    for (EntityContacts *c : contacts.value_or(std::vector<EntityContacts *>()))
        out.append(c->fullName());
    return out;
}

QJsonObject projectFields(const QMProject &p)
{
    // Unset status and priority become null, which keeps them apart from a stored number 0. A
    // missing category becomes an empty text instead.
    return QJsonObject{
        {QStringLiteral("title"), p.title()},
        {QStringLiteral("details"), p.details()},
        {QStringLiteral("status"), p.status() ? QJsonValue(storedNumber(*p.status())) : QJsonValue()},
        {QStringLiteral("priority"), p.priority() ? QJsonValue(storedNumber(*p.priority())) : QJsonValue()},
        {QStringLiteral("start"), date(p.startDate())},
        {QStringLiteral("due"), date(p.dueDate())},
        {QStringLiteral("done"), date(p.expirationDate())},
        {QStringLiteral("category"), p.category() ? p.category()->title() : QString()},
        {QStringLiteral("contacts"), namesOf(p.delegateToUser())},
    };
}
} // namespace

// The first three verbs are claimed whatever list is on show. The others are claimed only over the
// projects list, since other screens have steps of the same name, such as the people list's
// filter.
bool ProjectsProbe::handles(MainWindowController *main, const QString &verb)
{
    for (const char *v : {"choose", "date", "project"})
        if (verb == QLatin1String(v))
            return true;
    return shownList(main) && (verb == QLatin1String("row") || verb == QLatin1String("dblclick") ||
                               verb == QLatin1String("filter"));
}

bool ProjectsProbe::step(MainWindowController *main, const QString &verb, const QString &arg)
{
    // For "@A=B=C" the first equals sign is at 2, so the name is "A" and the value "B=C". The
    // project, row and filter steps use the whole argument instead, so a title may hold these
    // signs.
    const int eq = arg.indexOf(QLatin1Char('='));
    const QString name = arg.startsWith(QLatin1Char('@')) && eq > 0 ? arg.mid(1, eq - 1) : QString();
    const QString value = eq > 0 ? arg.mid(eq + 1) : QString();
    if (verb == QLatin1String("choose"))
        return FilterProbe::choose(visibleNamed<QMPopUpButton>(name), value);
    if (verb == QLatin1String("date"))
        return pickDate(visibleNamed<DatePicker>(name), value);
    if (verb == QLatin1String("project")) {
        // The panel is made through a replaceable factory, which may not be set; the step then
        // fails before the store is asked.
        if (!main || !PanelFactories::projectPanel)
            return false;
        // The first project with exactly this title is taken, in the order in which the store
        // lists them.
        for (EntityProject *p : DBWorker::allProjects())
            if (p->title() == arg) {
                DetailPanel *panel = PanelFactories::projectPanel(p);
                if (!panel)
                    return false;
                main->detailStack().showDetail(panel, main->listOnShow());
                return true;
            }
        return false;
    }
    // The list is tested again here, because step can be called without handles and the list on
    // show may have changed since.
    if (shownList(main)) {
        if (verb == QLatin1String("row") || verb == QLatin1String("dblclick"))
            return listRow(main, arg, verb == QLatin1String("dblclick"));
        if (verb == QLatin1String("filter"))
            return filterStep(main, arg);
    }
    return false;
}

QJsonValue ProjectsProbe::newProjectState()
{
    WindowNewProjects *window = nullptr;
    // The loop does not stop at a match, so with several such windows visible the last one listed
    // is reported.
    for (QWidget *tl : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<WindowNewProjects *>(tl); w && w->isVisible())
            window = w;
    if (!window)
        return QJsonValue();
    // These are the texts the date fields display, keyed by the fields' object names, while
    // "project" below carries the dates held in the window's project. Comparing the two shows
    // whether the fields and the data agree.
    QJsonObject pickers;
    for (auto r : {WindowNewProjects::Row::StartDate, WindowNewProjects::Row::DueDate})
        pickers.insert(window->datePicker(r)->objectName(), window->datePicker(r)->text());
    QJsonArray lines;
    for (const auto &line : window->contactItemViews())
        lines.append(line->labelTitle()->text());
    return QJsonObject{{QStringLiteral("rows"), rowsOf(window->rows(), window)},
                       {QStringLiteral("project"), projectFields(window->currentProject())},
                       {QStringLiteral("pickers"), pickers},
                       {QStringLiteral("contactLines"), lines},
                       {QStringLiteral("category"), window->popUp(WindowNewProjects::Row::Category)->title()},
                       {QStringLiteral("saveEnabled"), window->buttonSave()->isEnabled()}};
}

QJsonValue ProjectsProbe::projectsState(MainWindowController *main)
{
    ProjectsViewController *list = shownList(main);
    if (!list)
        return QJsonValue();
    QJsonArray rows;
    const QList<int> selected = list->tableViewProjects()->selectedRows();
    // One instant serves all rows, so a due date passing while the loop runs cannot make two rows
    // disagree.
    const QDateTime now = QMDate::date();
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const CellCategoyTitleDetail::Content c =
            ProjectsTabsTableCell::content(list->model()->projectAt(i), now);
        rows.append(QJsonObject{{QStringLiteral("title"), c.title},
                                {QStringLiteral("detail"), c.detail},
                                {QStringLiteral("red"), c.detailColor == ProjectsTabsTableCell::redDate()},
                                {QStringLiteral("struck"), c.struck},
                                {QStringLiteral("selected"), selected.contains(i)}});
    }
    TasksTabTopView *bar = list->topView();
    // Read from the stored settings and not from the popover, so it shows what was saved even
    // while the popover is closed or holds other choices.
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QStringLiteral("ProjectsFilters"));
    const DetailPanel *panel = list->projectDetailViewController();
    // Three outcomes are kept apart below: the title for a panel showing a project, an empty text
    // for a panel without one, and null when there is no panel.
    auto *embedded = panel ? dynamic_cast<EntityProject *>(panel->shownRecord()) : nullptr;
    return QJsonObject{
        {QStringLiteral("rows"), rows},
        {QStringLiteral("label"), bar->labelFilterDescription()->text()},
        {QStringLiteral("clearShown"), bar->cancelFilterView()->isVisible()},
        {QStringLiteral("state"), list->buttonFilter()->state()},
        {QStringLiteral("popover"), list->buttonFilter()->isShowingPopover()},
        {QStringLiteral("record"), QJsonObject::fromVariantMap(stored)},
        {QStringLiteral("embedded"), embedded ? QJsonValue(embedded->title())
                                     : panel  ? QJsonValue(QString())
                                              : QJsonValue()},
    };
}

QJsonValue ProjectsProbe::projectPanelState(MainWindowController *main)
{
    if (!main)
        return QJsonValue();
    // The last panel of the stack is the top one and is tried first. If the stack is empty, or its
    // top is another kind of panel, the shown list's embedded panel is used.
    ProjectDetailViewController *panel = nullptr;
    const std::vector<DetailPanel *> panels = main->detailStack().detailViewControllersArray();
    if (!panels.empty())
        panel = qobject_cast<ProjectDetailViewController *>(panels.back());
    if (!panel)
        if (ProjectsViewController *list = shownList(main))
            panel = qobject_cast<ProjectDetailViewController *>(list->projectDetailViewController());
    if (!panel)
        return QJsonValue();
    QJsonObject previews;
    // Labels are recognised by the ending of their object name, so renaming one in the panel drops
    // it from the state. Hidden and empty labels are skipped.
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (label->objectName().endsWith(QLatin1String("Preview")) && label->isVisibleTo(panel) &&
            !label->text().isEmpty())
            previews.insert(label->objectName(), label->text());
    QJsonArray tasks;
    for (EntityTask *t : panel->arrayTasks())
        tasks.append(t->title());
    // The positions are relative to each chip's parent widget, which lets a caller check how the
    // chips wrap into lines.
    QJsonArray chips;
    for (ContactItemView *chip : panel->contactViews())
        chips.append(QJsonObject{{QStringLiteral("name"), ContactItemView::titleOf(chip->contact())},
                                 {QStringLiteral("x"), chip->x()},
                                 {QStringLiteral("y"), chip->y()}});
    return QJsonObject{
        {QStringLiteral("type"), panel->placement() == PanelPlacement::Pushed ? 1 : 0},
        {QStringLiteral("mode"), panel->editing() ? QStringLiteral("edit") : QStringLiteral("preview")},
        {QStringLiteral("rows"), rowsOf(panel->rows(), panel)},
        {QStringLiteral("previews"), previews},
        {QStringLiteral("project"), projectFields(panel->currentProject())},
        {QStringLiteral("tasks"), tasks},
        {QStringLiteral("percent"), panel->procentComplite()->text()},
        {QStringLiteral("tableHeight"), panel->tableViewTasks()->height()},
        {QStringLiteral("chips"), chips},
    };
}
