#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTest>

class QMPopUp;
class QMPopUpButton;
class QWidget;

// The probe's view of a task list's filter: the top bar's label, the
// button's state and enabled flag and the list's stored record; and a step
// that sets one control of the filter popover as the user would.
namespace FilterProbe
{
// {"label", "state", "enabled", "record"} while a filter button is on show
// in root, else null.
QJsonValue state(QWidget *root);
// "KEY=VALUE": opens the popover when closed, then Title=TEXT types the
// text; Type, Category, Status, Priority, Location, Project=ITEM chooses the
// item of that title; Delegate, Company=All|None|NAME,NAME... marks those
// records and presses Done; From, To=ISO date sets the date; Period=clear
// clears it; close=1 closes the popover. "@NAME=VALUE" works on any filter
// popover on show: its visible control of that object name takes the value
// (a text field the text, a pop-up button the item, a button a click).
bool step(QWidget *root, const QString &arg);
// Opens a pick list as a click does (its owner sets the checks first),
// marks exactly the rows of these titles (every row with `all`) and presses
// Done; false, and the list closed, when a title is not in it.
bool markList(QMPopUp *list, const QStringList &titles, bool all = false);
// Chooses the item of this title in the pop-up button (the exact title
// first, then one set apart by appended blanks); false when it has none.
bool choose(QMPopUpButton *box, const QString &title);

// The keys every filter popover shares, on the popover of `button` (a task
// list's or the projects list's filter button): close=1 closes it; any
// other key opens it first; then Title=TEXT types the text, From, To=ISO
// date sets the date, Period=clear clears it, and any other key goes to
// `own` with the popover's controller.
template <class Button, class Own>
bool popoverStep(Button *button, const QString &key, const QString &value, Own own)
{
    if (key == QLatin1String("close")) {
        button->closePopover();
        return true;
    }
    if (!button->isShowingPopover())
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    auto *c = button->controller();
    if (!c)
        return false;
    if (key == QLatin1String("Title")) {
        c->textFieldTitle->setFocus();
        c->textFieldTitle->selectAll();
        if (value.isEmpty())
            QTest::keyClick(c->textFieldTitle, Qt::Key_Backspace);
        else
            QTest::keyClicks(c->textFieldTitle, value);
        return true;
    }
    if (key == QLatin1String("From") || key == QLatin1String("To")) {
        const QDateTime date = QDateTime::fromString(value, Qt::ISODate);
        if (!date.isValid())
            return false;
        auto *field = key == QLatin1String("From") ? c->datePickerFrom : c->datePickerTo;
        button->datePickerClickButtonDone(field, field->dateValue(), date, 0);
        return true;
    }
    if (key == QLatin1String("Period") && value == QLatin1String("clear")) {
        c->buttonClearPeriod->click();
        return true;
    }
    return own(c);
}
} // namespace FilterProbe
