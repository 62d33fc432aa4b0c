/*
 * Reports the open task editors as JSON and saves a picture of a pop-up button's menu.
 * newTaskState searches the application's top-level windows, while taskPanelState reads the stack
 * it is handed; both pass the editor's current task to taskFields, so the two reports share one
 * task layout. In both, a row counts as shown only when its height is above zero and nothing hides
 * it within the editor. Unlike them, grabPopUp acts on the interface: it opens a menu, lets
 * pending events run and hides the menu again.
 */
#include "EditorProbe.h"

#include "shell/main_window/DetailPanelStack.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "task_editor/TaskDetailViewController.h"
#include "task_editor/WindowNewTask.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"

#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/QMPopUpButton.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

namespace
{
// An invalid date becomes JSON null, so an unset date can't be mistaken for text.
QJsonValue date(const QDateTime &d)
{
    return d.isValid() ? QJsonValue(d.toString(Qt::ISODate)) : QJsonValue();
}

// An absent type, status or priority becomes null, while an absent linked record becomes an empty
// string. Each is tested before it is dereferenced, and a value whose stored number is 0 is still
// written as 0.
QJsonObject taskFields(const QMTask &t)
{
    QJsonObject o;
    o.insert(QStringLiteral("title"), t.title());
    o.insert(QStringLiteral("type"), t.type() ? QJsonValue(storedNumber(*t.type())) : QJsonValue());
    o.insert(QStringLiteral("status"), t.status() ? QJsonValue(storedNumber(*t.status())) : QJsonValue());
    o.insert(QStringLiteral("priority"), t.priority() ? QJsonValue(storedNumber(*t.priority())) : QJsonValue());
    o.insert(QStringLiteral("start"), date(t.startDate()));
    o.insert(QStringLiteral("due"), date(t.dueDate()));
    o.insert(QStringLiteral("someday"), t.isDueSomeDay());
    o.insert(QStringLiteral("alert"), date(t.alert()));
    o.insert(QStringLiteral("secondAlert"), date(t.secondAlert()));
    o.insert(QStringLiteral("repeat"), t.repeat());
    o.insert(QStringLiteral("endRepeat"), date(t.endRepeat()));
    o.insert(QStringLiteral("details"), t.details());
    o.insert(QStringLiteral("calendar"), t.typeCalendarID());
    o.insert(QStringLiteral("category"), t.category() ? t.category()->title() : QString());
    o.insert(QStringLiteral("delegate"), t.delegateToUser() ? t.delegateToUser()->fullName() : QString());
    o.insert(QStringLiteral("company"), t.company() ? t.company()->title() : QString());
    o.insert(QStringLiteral("project"), t.project() ? t.project()->title() : QString());
    o.insert(QStringLiteral("location"), t.location() ? t.location()->title() : QString());
    return o;
}
} // namespace

// Uses the first visible top-level window where the first child of this name has a menu. False
// means no such button, or an image that could not be written.
bool EditorProbe::grabPopUp(const QString &name, const QString &file)
{
    for (QWidget *tl : QApplication::topLevelWidgets()) {
        if (!tl->isVisible())
            continue;
        auto *button = tl->findChild<QMPopUpButton *>(name);
        if (!button || !button->buttonMenu())
            continue;
        button->showMenu();
        PopUpMenuList *menu = button->buttonMenu();
        // Lets the events queued by opening the menu run before grab() renders it.
        QApplication::processEvents();
        // The result is held back so that the menu is hidden even when saving fails.
        const bool saved = menu->grab().save(file);
        menu->hide();
        return saved;
    }
    return false;
}

QJsonValue EditorProbe::newTaskState()
{
    WindowNewTask *window = nullptr;
    // The loop has no early exit, so with several visible new-task windows the last one in the
    // list is reported.
    for (QWidget *tl : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<WindowNewTask *>(tl); w && w->isVisible())
            window = w;
    if (!window)
        return QJsonValue();
    QJsonArray rows;
    for (RowItemView *row : window->rows())
        if (row->height() > 0 && row->isVisibleTo(window))
            rows.append(QJsonObject{{QStringLiteral("name"), row->objectName()},
                                    {QStringLiteral("height"), row->height()}});
    QJsonObject pickers;
    // A row without a picker is left out. The text is what the picker displays, so it can be
    // compared with the date the task itself holds.
    for (TaskRow r :
         {TaskRow::StartDate, TaskRow::EndDate, TaskRow::Alert, TaskRow::SecondAlert, TaskRow::EndRepeat})
        if (DatePicker *p = window->datePicker(r))
            pickers.insert(p->objectName(), p->text());
    return QJsonObject{{QStringLiteral("rows"), rows},
                       {QStringLiteral("task"), taskFields(window->currentTask())},
                       {QStringLiteral("pickers"), pickers}};
}

QJsonValue EditorProbe::taskPanelState(DetailPanelStack *stack)
{
    if (!stack)
        return QJsonValue();
    const std::vector<DetailPanel *> panels = stack->detailViewControllersArray();
    // The count goes in before the top panel is looked at, so an empty stack gives a count of 0
    // and three panels under another kind of top panel give just 3.
    QJsonObject out{{QStringLiteral("stack"), int(panels.size())}};
    auto *panel = panels.empty() ? nullptr : qobject_cast<TaskDetailViewController *>(panels.back());
    if (!panel)
        return out;
    out.insert(QStringLiteral("mode"), panel->editing() ? QStringLiteral("edit") : QStringLiteral("preview"));
    out.insert(QStringLiteral("title"), panel->textFieldTitle()->toPlainText());
    out.insert(QStringLiteral("geometry"),
               QJsonArray{panel->x(), panel->y(), panel->width(), panel->height()});
    QJsonArray rows;
    for (RowItemView *row : panel->rows())
        if (row->height() > 0 && row->isVisibleTo(panel))
            rows.append(QJsonObject{{QStringLiteral("name"), row->objectName()},
                                    {QStringLiteral("height"), row->height()}});
    out.insert(QStringLiteral("rows"), rows);
    QJsonObject previews;
    // A label must have a name ending in "Preview", be shown within the panel and hold text, so a
    // missing key means that nothing is displayed there.
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (label->objectName().endsWith(QLatin1String("Preview")) && label->isVisibleTo(panel) &&
            !label->text().isEmpty())
            previews.insert(label->objectName(), label->text());
    out.insert(QStringLiteral("previews"), previews);
    out.insert(QStringLiteral("task"), taskFields(panel->currentTask()));
    return out;
}
