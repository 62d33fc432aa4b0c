/*
 * Opens contact and company panels by name and reports the one on show as JSON. A step finds the
 * record in the managed store, lets the factory for its type build a panel and hands that to the
 * detail stack. The state functions look a panel up by its kind, gather through common what both
 * kinds share, and then add their own fields. No state is kept between calls, so each report is
 * read afresh from the widgets.
 */
#include "CardPanelProbe.h"

#include "cards/CardPanel.h"
#include "cards/ImageViewSelected.h"
#include "contacts/ContactTasksBlock.h"
#include "contacts/DetailContactViewController.h"
#include "platform/objectstore/Record.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMProgressView.h"
#include "uikit/rows/RowItemView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{
// The record's runtime type picks the factory. The factories are replaceable hooks, so each is
// tested before it is called. An unset factory, one that returns null, or a record of another type
// makes the step fail before the stack is touched.
bool pushPanel(MainWindowController *main, Record *record)
{
    if (!main || !record)
        return false;
    DetailPanel *panel = nullptr;
    if (auto *contact = dynamic_cast<EntityContacts *>(record))
        panel = PanelFactories::contactPanel ? PanelFactories::contactPanel(contact) : nullptr;
    else if (auto *company = dynamic_cast<EntityCompany *>(record))
        panel = PanelFactories::companyPanel ? PanelFactories::companyPanel(company) : nullptr;
    if (!panel)
        return false;
    main->detailStack().showDetail(panel, main->listOnShow());
    return true;
}

// The panel of that kind on top of the stack, else a visible one.
template <typename Panel> Panel *shownPanel(MainWindowController *main, ShellController::Kind kind)
{
    if (main) {
        // The top of the stack is accepted on its kind alone, without a visibility test. If it is
        // of another kind, panels deeper in the stack are not tried as such; the search goes on
        // through the windows.
        const auto panels = main->detailStack().detailViewControllersArray();
        if (!panels.empty() && panels.back()->kind() == kind)
            return dynamic_cast<Panel *>(panels.back());
    }
    // Covers panels in any window, and works without a main window too. Here visibility counts,
    // since hidden panels of the same kind may exist.
    for (QWidget *top : QApplication::topLevelWidgets())
        for (CardPanel *p : top->findChildren<CardPanel *>())
            if (p->isVisible() && p->kind() == kind)
                return dynamic_cast<Panel *>(p);
    return nullptr;
}

// Keyed by object name, so of two rows with the same name only the later height remains. The
// search stops at direct children, which leaves out rows nested inside another row.
QJsonObject rows(CardPanel *panel)
{
    QJsonObject out;
    for (RowItemView *row : panel->cardBlock()->findChildren<RowItemView *>(Qt::FindDirectChildrenOnly))
        out.insert(row->objectName(), panel->rowHeight(row));
    return out;
}

QJsonObject sections(CardPanel *panel)
{
    QJsonObject out;
    // Indexed by the section's number, so the names must follow the order of CardSections::Section
    // and there must be one for each section.
    const char *names[] = {"phones", "emails", "urls", "addresses"};
    CardSections &s = panel->sections();
    for (int i = 0; i < CardSections::kSectionCount; ++i) {
        const auto section = CardSections::Section(i);
        QJsonArray values;
        // Address rows have several fields where the others have one. A type "Work" with the
        // fields "A", "" and "C" becomes "Work:A||C": an empty field keeps its place between the
        // bars.
        if (section == CardSections::Addresses) {
            for (const auto &r : s.addressRows()) {
                QStringList parts;
                for (QPlainTextEdit *f : r->fields())
                    parts << f->toPlainText();
                values.append(r->popupButtonTitle()->title() + QLatin1Char(':') +
                              parts.join(QLatin1Char('|')));
            }
        } else {
            for (const auto &r : s.itemRows(section))
                values.append(r->popupButtonTitle()->title() + QLatin1Char(':') +
                              r->textFieldTitle()->text());
        }
        out.insert(QLatin1String(names[i]), values);
    }
    return out;
}

QJsonObject common(CardPanel *panel)
{
    QJsonArray linked;
    // Contacts are listed by their full name, any other record by its text attribute 0.
    for (Record *r : panel->linkedRow().shown())
        linked.append(dynamic_cast<EntityContacts *>(r) ? static_cast<EntityContacts *>(r)->fullName()
                                                        : r->text(0));
    return QJsonObject{
        {QStringLiteral("type"), panel->placement() == PanelPlacement::Pushed ? 1 : 0},
        {QStringLiteral("editing"), panel->editing()},
        {QStringLiteral("back"), panel->buttonBack()->isVisible() ? panel->buttonBack()->text() : QString()},
        {QStringLiteral("edit"), panel->buttonEdit()->text()},
        {QStringLiteral("well"), panel->imageViewAvatar()->imageName()},
        {QStringLiteral("rows"), rows(panel)},
        {QStringLiteral("sections"), sections(panel)},
        {QStringLiteral("linked"), linked}};
}
} // namespace

// Must name the same verbs as step, which treats everything but "contact" as a company; the caller
// has to ask here first.
bool CardPanelProbe::handles(const QString &verb)
{
    return verb == QLatin1String("contact") || verb == QLatin1String("company");
}

bool CardPanelProbe::step(MainWindowController *main, const QString &verb, const QString &arg)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return false;
    if (verb == QLatin1String("contact")) {
        // Deleted records are skipped, as the store's list may still hold them. The name must
        // match exactly, and the first match is used when several records share it.
        for (EntityContacts *c : store->all<EntityContacts>())
            if (!c->isDeleted() && c->fullName() == arg)
                return pushPanel(main, c);
        return false;
    }
    for (EntityCompany *c : store->all<EntityCompany>())
        if (!c->isDeleted() && c->title() == arg)
            return pushPanel(main, c);
    return false;
}

QJsonValue CardPanelProbe::contactPanelState(MainWindowController *main)
{
    // With no such panel the result is a JSON null, not an empty object, so "no panel" cannot be
    // mistaken for a panel with empty fields.
    auto *panel = shownPanel<DetailContactViewController>(main, ShellController::Kind::ContactPanel);
    if (!panel)
        return QJsonValue(QJsonValue::Null);
    QJsonObject out = common(panel);
    out.insert(QStringLiteral("contact"),
               panel->shownContact() ? panel->shownContact()->fullName() : QString());
    out.insert(QStringLiteral("previews"),
               QJsonObject{{QStringLiteral("fullName"), panel->textFieldFullName()->text()},
                           {QStringLiteral("firstName"), panel->textFieldFirstName()->toPlainText()},
                           {QStringLiteral("lastName"), panel->textFieldLastName()->toPlainText()},
                           {QStringLiteral("jobTitle"), panel->labelJobTitlePreview()->text()},
                           {QStringLiteral("company"), panel->labelCompanyPreview()->text()},
                           {QStringLiteral("birthday"), panel->labelBirthdayPreview()->text()}});
    ContactTasksBlock *block = panel->tasksBlock();
    QJsonArray tasks;
    for (EntityTask *t : block->arrayTasks())
        tasks.append(t->title());
    out.insert(
        QStringLiteral("tasks"),
        QJsonObject{{QStringLiteral("titles"), tasks},
                    {QStringLiteral("open"), block->badgeView()->openTasks()},
                    {QStringLiteral("done"), block->badgeView()->doneTasks()},
                    {QStringLiteral("progress"), QJsonArray{block->progressView()->completedTasksCount(),
                                                            block->progressView()->allTasksCount()}},
                    {QStringLiteral("tableHeight"), block->tableViewTasks()->height()}});
    return out;
}

QJsonValue CardPanelProbe::companyPanelState(MainWindowController *main)
{
    // Asks for the base class CardPanel, so the company is reached through the generic shown
    // record. The cast gives null both for no record and for one of another type, and the title is
    // then empty.
    auto *panel = shownPanel<CardPanel>(main, ShellController::Kind::CompanyPanel);
    if (!panel)
        return QJsonValue(QJsonValue::Null);
    QJsonObject out = common(panel);
    auto *company = dynamic_cast<EntityCompany *>(panel->shownRecord());
    out.insert(QStringLiteral("company"), company ? company->title() : QString());
    return out;
}
