/*
 * Lets the user tick the members of a contact group and stores them on Save. m_holder is the
 * working copy, filled from the given group or from defaults, while the ticks stay in the model
 * until clickButtonDone collects them. The holder's useGeneralFilter flag decides what Save does:
 * when set, the holder is posted as a new group; otherwise the stored group's members are
 * replaced. Cancelling by closing the window therefore leaves the stored group as it was.
 */
#include "contacts/WindowAddContactsGroup.h"

#include "calendar_sync/windows/ImportContactsDelegate.h"
#include "contacts/ContactsGroupModel.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TableViewExtended.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WindowAddContactsGroup::WindowAddContactsGroup(EntityContactGroup *group, QWidget *parent)
    : GeneralWindow(parent), m_group(group)
{
    setObjectName(QStringLiteral("windowAddContactsGroup"));
    // close() also destroys the window, and m_holder with it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kWidth, kHeight);

    if (m_group && !m_group->isDeleted()) {
        m_holder.setUseGeneralFilter(m_group->useGeneralFilter());
        m_holder.setTitle(m_group->title());
        m_holder.setContacts(m_group->contacts().toVector());
    } else {
        // A deleted group is treated like no group at all, and the pointer is cleared so that
        // nothing later reaches it.
        m_group = nullptr;
        m_holder.setUseGeneralFilter(true);
        m_holder.setTitle(QMLocalized("Private Group"));
    }
    // The flag picks the title, not the presence of a group: a stored group with the flag set also
    // reads "Add contacts group", in line with what Save will do. An unset flag counts as false.
    setTitleToolBar(QMLocalized(m_holder.useGeneralFilter().value_or(false) ? "Add contacts group"
                                                                            : "Edit contacts group"));
    QWidget *content = setUpTitleBar();

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 10, 16, 14);
    column->setSpacing(10);
    m_search = new QMSearchField(content);
    m_search->setObjectName(QStringLiteral("searchFieldTitle"));
    connect(m_search, &QLineEdit::textChanged, this, &WindowAddContactsGroup::controlTextDidChange);
    column->addWidget(m_search);

    m_model = new ContactsGroupModel(this);
    m_table = new TableViewExtended(content);
    m_table->setObjectName(QStringLiteral("tableViewAddCurrentContacts"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ImportContactsDelegate(m_table, kHeaderHeight));
    // The choice is kept as ticks in the model, toggled through rowClicked, so the view's own
    // selection is turned off.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setStyleSheet(QStringLiteral("QListView#tableViewAddCurrentContacts { background: white; border: "
                                          "1px solid rgb(213, 213, 214); border-radius: 4px; }"));
    column->addWidget(m_table, 1);
    connect(m_table, &TableViewExtended::rowClicked, this, &WindowAddContactsGroup::didClickedRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *done = new QMButton(QMLocalized("Save"), content);
    done->setObjectName(QStringLiteral("buttonDone"));
    done->setFont(QMFont::SFUIDisplayRegular14());
    done->setTitleColor(QMColor::standartTextColor());
    connect(done, &QPushButton::clicked, this, &WindowAddContactsGroup::clickButtonDone);
    m_buttonDone = done;
    buttons->addWidget(done);
    column->addLayout(buttons);

    // Comes last because it needs both the filled holder and the model.
    getAllData();
}

WindowAddContactsGroup::~WindowAddContactsGroup() = default;

void WindowAddContactsGroup::getAllData()
{
    const std::vector<EntityContacts *> &members = m_holder.contacts();
    // The current members go along with the full list because Save takes the membership from the
    // model's ticks alone.
    m_model->setContacts(DBWorker::allDelegateds(), QSet<EntityContacts *>(members.begin(), members.end()));
}

void WindowAddContactsGroup::didClickedRow(int row)
{
    m_model->toggleRow(row);
}

void WindowAddContactsGroup::controlTextDidChange(const QString &text)
{
    m_model->search(text);
}

void WindowAddContactsGroup::clickButtonDone()
{
    // The list was read when the window opened: contacts deleted since are
    // left out.
    std::vector<EntityContacts *> members;
    for (EntityContacts *c : m_model->ticked())
        if (c && !c->isDeleted())
            members.push_back(c);
    m_holder.setContacts(DBWorker::sortContacta(members));
    // A group deleted while the window was open, with the flag off, matches neither branch:
    // nothing is stored and the window just closes.
    if (m_holder.useGeneralFilter().value_or(false)) {
        m_holder.setTitle(QMLocalized("Private Group"));
        // Cleared before the post, since receivers get a pointer to this same holder and should
        // see the finished group.
        m_holder.setUseGeneralFilter(false);
        // The pointer is to a member of this window, so a receiver must copy what it needs and not
        // keep the address after the window closes.
        NotificationCenter::defaultCenter().post(QStringLiteral("SaveNewContactGroup"),
                                                 QVariant::fromValue(&m_holder));
    } else if (m_group && !m_group->isDeleted()) {
        // Removing everyone and then adding the ticked contacts avoids working out the difference:
        // with A and B stored and B and C ticked, the group ends up with B and C.
        for (EntityContacts *c : m_group->contacts().toVector())
            m_group->removeContactsObject(c);
        for (EntityContacts *c : m_holder.contacts())
            m_group->addContactsObject(c);
        // Saved before the notification, so that whoever reloads in response finds the new members
        // already stored.
        DBWorker::saveContextAndGoOn();
        NotificationCenter::defaultCenter().post(QStringLiteral("ReloadContactGroup"));
    }
    close();
}
