/*
 * Drives the filter of the contacts list on show and reports the people, companies and
 * contacts-group screens as JSON. handles() tells whether a command belongs here, and step()
 * carries it out on the real filter button and the controls of its popover, opening that first if
 * needed. The state functions only read; rowsOf() and panelOf() serve the people and the companies
 * list alike through their common base RecordListTab.
 */
#include "PeopleProbe.h"

#include "FilterProbe.h"

#include "companies/CompanyViewController.h"
#include "contacts/ContactViewController.h"
#include "contacts/ContactsGroupModel.h"
#include "contacts/FilterContact.h"
#include "contacts/FilterContactController.h"
#include "contacts/RecordListModel.h"
#include "contacts/WindowAddContactsGroup.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/MainWindowController.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContactCategory.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/fields/QMButton.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace
{
ContactViewController *shownList(MainWindowController *main)
{
    return main ? qobject_cast<ContactViewController *>(main->listOnShow()) : nullptr;
}

QString kindName(ContactViewController::TabKind kind)
{
    // Without a default label, compilers that check enum switches can point here when a kind is
    // added. The empty text below is for values outside the enumerators.
    switch (kind) {
    case ContactViewController::TabKind::People:
        return QStringLiteral("people");
    case ContactViewController::TabKind::CriteriaGroup:
        return QStringLiteral("criteria");
    case ContactViewController::TabKind::ExplicitGroup:
        return QStringLiteral("explicit");
    }
    return {};
}

// isHidden() looks at the control's own flag, unlike isVisible(), so a control inside a hidden
// parent is still reported. Null stands for a missing or hidden one.
QJsonValue control(QWidget *w, const QString &text = QString())
{
    if (!w || w->isHidden())
        return QJsonValue::Null;
    QJsonObject o{{QStringLiteral("x"), w->x()}, {QStringLiteral("width"), w->width()}};
    // Tests for null and not for empty: a caller that passes no text gets no key, while an empty
    // but non-null text keeps it.
    if (!text.isNull())
        o.insert(QStringLiteral("text"), text);
    return o;
}

QJsonArray rowsOf(RecordListTab *list)
{
    // Fetched once before the loop, so all rows are compared with the same selection.
    const QList<int> selected = list->table()->selectedRows();
    QJsonArray rows;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const CellCategoyTitleDetail::Content c = list->model()->contentAt(i);
        rows.append(QJsonObject{{QStringLiteral("title"), c.title},
                                {QStringLiteral("detail"), c.detail},
                                {QStringLiteral("bar"), c.categoryColor ? c.categoryColor->name() : QString()},
                                {QStringLiteral("selected"), selected.contains(i)}});
    }
    return rows;
}

// The right area's panel: its class and the gap left below it.
QJsonValue panelOf(RecordListTab *list)
{
    DetailPanel *panel = list->shownPanel();
    if (!panel)
        return QJsonValue::Null;
    // QRect::bottom() is y + height - 1, hence the extra 1: in a right area 600 high, a panel at y
    // 0 with height 560 has bottom 559, and 600 - 559 - 1 gives a gap of 40.
    return QJsonObject{{QStringLiteral("class"), QString::fromLatin1(panel->metaObject()->className())},
                       {QStringLiteral("visible"), panel->isVisible()},
                       {QStringLiteral("bottomGap"), list->rightView()->height() - panel->geometry().bottom() - 1}};
}

// "All" and "None" are reserved words; any other value is a comma-separated list, so "Acme,Nord"
// marks two entries. "None" passes an empty list without the flag that "All" sets.
bool pickList(QMPopUp *list, const QString &value)
{
    if (value == QLatin1String("All"))
        return FilterProbe::markList(list, {}, true);
    return FilterProbe::markList(
        list, value == QLatin1String("None") ? QStringList() : value.split(QLatin1Char(',')), false);
}
} // namespace

namespace PeopleProbe
{
// Arguments starting with "@" are refused, as is any filter command while no contacts list is on
// show.
bool handles(MainWindowController *main, const QString &verb, const QString &arg)
{
    return verb == QLatin1String("filter") && !arg.startsWith(QLatin1Char('@')) && shownList(main);
}

// True means the command was carried out. Only the first "=" separates, so "Company=A=B" has the
// key "Company" and the value "A=B".
bool step(MainWindowController *main, const QString &verb, const QString &arg)
{
    ContactViewController *list = shownList(main);
    const int eq = arg.indexOf(QLatin1Char('='));
    if (!list || verb != QLatin1String("filter") || eq < 0)
        return false;
    const QString key = arg.left(eq);
    const QString value = arg.mid(eq + 1);
    FilterContact *button = list->buttonFilter();
    if (!button || button->isHidden())
        return false;
    // Handled before the opening step below, which would otherwise open a closed popover just to
    // close it.
    if (key == QLatin1String("close")) {
        button->closePopover();
        return true;
    }
    // Queued events run first, so the test below sees their outcome. A popover already open is not
    // clicked again.
    QApplication::processEvents();
    if (!button->isShowingPopover())
        button->click();
    // Asked for only after the click, since the controls used below belong to the popover, and
    // tested in case there is still no controller.
    FilterContactController *c = button->controller();
    if (!c)
        return false;
    if (key == QLatin1String("Active")) {
        const int index = c->segmentControllerActivity->items().indexOf(value);
        // A text that is not among the segments changes no filter value, but the popover stays
        // open.
        if (index < 0)
            return false;
        // As a completed click reports it.
        c->segmentControllerActivity->setSelectedIndex(index);
        // Setting the index only moves the segment; the editor is told the same index so that the
        // filter follows what is shown.
        button->editor()->changeActivity(index);
        c->segmentControllerActivity->update();
        return true;
    }
    if (key == QLatin1String("Company"))
        return pickList(c->popUpCompany, value);
    if (key == QLatin1String("JobTitle"))
        return pickList(c->popUpCategory, value);
    if (key == QLatin1String("save")) {
        c->buttonSave->click();
        return true;
    }
    // An unknown key ends up here with the popover already opened.
    return false;
}

QJsonValue peopleState(MainWindowController *main)
{
    ContactViewController *list = shownList(main);
    if (!list)
        return QJsonValue::Null;
    QJsonObject out;
    out.insert(QStringLiteral("kind"), kindName(list->tabKind()));
    out.insert(QStringLiteral("groupButton"), control(list->buttonContactsGroup()));
    out.insert(QStringLiteral("groupLabel"),
               control(list->labelGroupeDescription(), list->labelGroupeDescription()->text()));
    QJsonValue filter = control(list->buttonFilter());
    if (filter.isObject()) {
        // toObject() returns a copy, so the extended object has to be assigned back. A hidden
        // button stays null and gets neither key.
        QJsonObject f = filter.toObject();
        f.insert(QStringLiteral("state"), list->buttonFilter()->state());
        f.insert(QStringLiteral("popover"), list->buttonFilter()->isShowingPopover());
        filter = f;
    }
    out.insert(QStringLiteral("filterButton"), filter);
    out.insert(QStringLiteral("filterLabel"),
               control(list->labelFilterDescription(), list->labelFilterDescription()->text()));
    out.insert(QStringLiteral("rows"), rowsOf(list));
    QJsonArray toolbar;
    // Both buttons are listed in this fixed order without a test for visibility.
    for (ToolBarButton *b : {list->buttonAddContact(), list->buttonImportContact()})
        toolbar.append(QJsonObject{{QStringLiteral("name"), b->objectName()},
                                   {QStringLiteral("title"), b->title()},
                                   {QStringLiteral("dropDown"), b->drawingPopupSection()}});
    out.insert(QStringLiteral("toolbar"), toolbar);
    out.insert(QStringLiteral("panel"), panelOf(list));
    return out;
}

QJsonValue companiesState(MainWindowController *main)
{
    auto *list = main ? qobject_cast<CompanyViewController *>(main->listOnShow()) : nullptr;
    if (!list)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("rows"), rowsOf(list)}, {QStringLiteral("panel"), panelOf(list)}};
}

QJsonValue groupWindowState()
{
    WindowAddContactsGroup *window = nullptr;
    // The loop runs on after a match, so with several such windows visible the last in Qt's list
    // is taken.
    for (QWidget *tl : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<WindowAddContactsGroup *>(tl); w && w->isVisible())
            window = w;
    if (!window)
        return QJsonValue::Null;
    QJsonArray rows;
    const ContactsGroupModel *m = window->model();
    for (int i = 0; i < m->rowCount(); ++i) {
        // A row without a contact is a header line; it carries no "ticked" key, so false there
        // means a contact that is not ticked.
        EntityContacts *c = m->contactAt(i);
        QJsonObject r{{QStringLiteral("text"), m->index(i, 0).data().toString()},
                      {QStringLiteral("header"), c == nullptr},
                      {QStringLiteral("height"),
                       window->tableViewAddCurrentContacts()->visualRect(m->index(i, 0)).height()}};
        if (c)
            r.insert(QStringLiteral("ticked"), m->ticked().contains(c));
        rows.append(r);
    }
    return QJsonObject{{QStringLiteral("title"), window->titleToolBar()}, {QStringLiteral("rows"), rows}};
}
} // namespace PeopleProbe
