/*
 * Drives a task list's filter through its own widgets and reports what the filter shows and has
 * stored. step sends "@" arguments to controlStep, which searches the visible windows, and the
 * rest through popoverStep, which opens the popover if needed and handles the shared keys before
 * the lambda sees the others. Single choices end in choose and pick lists in markList, both of
 * which return false when a title is not found. state reads the result back from the button, its
 * top bar and the user defaults.
 */
#include "FilterProbe.h"

#include "platform/UserDefaults.h"
#include "tasks/TaskFilterController.h"
#include "tasks/TasksFilter.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace
{
// Several widgets may carry this name under one root, so the first visible one stands for the list
// on show.
TasksFilter *shownButton(QWidget *root)
{
    if (!root)
        return nullptr;
    for (TasksFilter *b : root->findChildren<TasksFilter *>(QStringLiteral("buttonFilter")))
        if (b->isVisible())
            return b;
    return nullptr;
}

// Walks maps and lists itself so that a date at any depth becomes ISO text in the same form; other
// values take Qt's own conversion.
QJsonValue jsonOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QVariantMap) {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), jsonOf(it.value()));
        return o;
    }
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        QJsonArray a;
        for (const QVariant &e : v.toList())
            a.append(jsonOf(e));
        return a;
    }
    return QJsonValue::fromVariant(v);
}

// The list's owner (the filter button) is asked through the list.
bool pick(QMPopUp *list, const QString &value)
{
    // "All" and "None" are reserved words here. Otherwise commas separate the titles, so "A,B"
    // marks two rows and a title that contains a comma can't be given.
    if (value == QLatin1String("All"))
        return FilterProbe::markList(list, {}, true);
    return FilterProbe::markList(
        list, value == QLatin1String("None") ? QStringList() : value.split(QLatin1Char(',')), false);
}
} // namespace

bool FilterProbe::choose(QMPopUpButton *box, const QString &title)
{
    if (!box || !box->buttonMenu())
        return false;
    const QStringList items = box->items();
    // The exact match comes first, so with items "Home" and "Home " each can still be chosen by
    // its own full text. The trimmed search runs only when that fails and stops at its first hit.
    int index = int(items.indexOf(title));
    // A title shown apart by appended blanks.
    for (int i = 0; i < items.size() && index < 0; ++i)
        if (items[i].trimmed() == title)
            index = i;
    if (index < 0)
        return false;
    box->selectMenuItem(index);
    return true;
}

bool FilterProbe::markList(QMPopUp *list, const QStringList &titles, bool all)
{
    // The owner must act before the list opens, because the test for existing marks below relies
    // on the checks it sets.
    if (PopUpDelegate *owner = list->delegatePopUp())
        owner->toPopUpMouseDown(list);
    list->showPopover();
    // Start from nothing marked.
    if (list->list().selectedAll() || list->list().checkedCount() > 0) {
        // The mark-all button toggles. With everything marked one click clears the list; with only
        // some rows marked the first click marks all and the second clears.
        if (!list->list().selectedAll())
            list->clickButtonMarkAll();
        list->clickButtonMarkAll();
    }
    if (all)
        list->clickButtonMarkAll();
    for (const QString &name : titles) {
        int row = -1;
        for (int i = 0; i < list->list().rowCount() && row < 0; ++i)
            if (list->list().row(i).title == name)
                row = i;
        // Done is pressed only after every title has been found; an unknown one closes the list
        // without it, even if earlier rows were already clicked.
        if (row < 0) {
            list->closePopover();
            return false;
        }
        list->clickRow(row);
    }
    list->clickDone();
    return true;
}

QJsonValue FilterProbe::state(QWidget *root)
{
    TasksFilter *button = shownButton(root);
    if (!button)
        return QJsonValue::Null;
    QJsonObject out;
    // The label and clear button belong to the bar around the filter button, so both keys are
    // absent when the parent is another kind of widget.
    auto *bar = qobject_cast<TasksTabTopView *>(button->parentWidget());
    if (bar && bar->labelFilterDescription())
        out.insert(QStringLiteral("label"), bar->labelFilterDescription()->text());
    if (bar && bar->cancelFilterView())
        out.insert(QStringLiteral("clearShown"), bar->cancelFilterView()->isVisible());
    out.insert(QStringLiteral("state"), button->state());
    out.insert(QStringLiteral("enabled"), button->isEnabled());
    out.insert(QStringLiteral("popover"), button->isShowingPopover());
    // All lists share one dictionary in the defaults, keyed by the list's type number as text. A
    // list without an entry reports null.
    const QVariant record = UserDefaults::standard()
                                .dictionaryForKey(QStringLiteral("TaskFilters"))
                                .value(QString::number(button->tasksType()));
    out.insert(QStringLiteral("record"), record.isValid() ? jsonOf(record) : QJsonValue(QJsonValue::Null));
    // The markers by code point, so a reader can tell them from look-alikes.
    QJsonArray markers;
    // The length test counts UTF-16 units, so any two-unit string is listed: "AB" gives [65, 66],
    // while one character outside the basic plane, such as U+1F600, gives the single number
    // 128512.
    for (const QVariant &e : record.toMap().value(QStringLiteral("Array")).toList()) {
        const QVariantMap entry = e.toMap();
        for (const char *field : {"Value", "From", "To"}) {
            const QVariant v = entry.value(QString::fromLatin1(field));
            if (v.typeId() != QMetaType::QString || v.toString().size() != 2)
                continue;
            QJsonArray points;
            for (uint c : v.toString().toUcs4())
                points.append(int(c));
            markers.append(QJsonObject{{QStringLiteral("key"), entry.value(QStringLiteral("Key")).toString()},
                                       {QStringLiteral("field"), QString::fromLatin1(field)},
                                       {QStringLiteral("codePoints"), points}});
        }
    }
    out.insert(QStringLiteral("markers"), markers);
    return out;
}

namespace
{
// "@NAME=VALUE" on any filter popover on show: the visible control with this
// object name takes the value as the user gives it (a text field the text, a
// pop-up button the item of that title, a button a click).
bool controlStep(const QString &arg)
{
    const int eq = arg.indexOf(QLatin1Char('='));
    // For "@okButton=1" the equals sign is at 9, so the name is the 8 characters from 1. Without
    // an equals sign the rest of the argument is the name and the value is empty.
    const QString name = arg.mid(1, eq < 0 ? -1 : eq - 1);
    const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget *w : top->findChildren<QWidget *>(name)) {
            if (!w->isVisible() || !w->isEnabled())
                continue;
            // The pop-up button is tested before the general button case, so that it gets an item
            // chosen instead of a plain click. The first visible, enabled match decides the
            // result, even when it lacks the item.
            if (auto *box = qobject_cast<QMPopUpButton *>(w))
                return FilterProbe::choose(box, value);
            if (auto *field = qobject_cast<QLineEdit *>(w)) {
                field->setFocus();
                field->selectAll();
                // The old text is selected, so typing replaces it; an empty value has no keys to
                // type and needs Backspace to delete the selection.
                if (value.isEmpty())
                    QTest::keyClick(field, Qt::Key_Backspace);
                else
                    QTest::keyClicks(field, value);
                return true;
            }
            if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                button->click();
                return true;
            }
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            return true;
        }
    }
    return false;
}
} // namespace

bool FilterProbe::step(QWidget *root, const QString &arg)
{
    // Handled before the search for a task filter button, since these steps need none under root.
    if (arg.startsWith(QLatin1Char('@')))
        return controlStep(arg);
    TasksFilter *button = shownButton(root);
    // Only the first equals sign separates, so "Title=a=b" types "a=b".
    const int eq = arg.indexOf(QLatin1Char('='));
    if (!button || eq < 0)
        return false;
    const QString key = arg.left(eq);
    const QString value = arg.mid(eq + 1);
    // Runs before popoverStep returns, so capturing key and value by reference holds. A Period
    // value other than "clear" also arrives here and ends in false.
    return FilterProbe::popoverStep(button, key, value, [&key, &value](TaskFilterController *c) {
        const std::pair<const char *, QMPopUpButton *> popUps[] = {
            {"Type", c->popUpButtonType},         {"Category", c->popUpButtonCategory},
            {"Status", c->popUpButtonStatus},     {"Priority", c->popUpButtonPriority},
            {"Location", c->popUpButtonLocation}, {"Project", c->popUpButtonProject}};
        for (const auto &[name, box] : popUps)
            if (key == QLatin1String(name))
                return FilterProbe::choose(box, value);
        if (key == QLatin1String("Delegate"))
            return pick(c->popUpContacts, value);
        if (key == QLatin1String("Company"))
            return pick(c->popUpCompany, value);
        return false;
    });
}
