/*
 * Keeps the chosen contact as a record pointer and shows it on the button in one of two states:
 * unfilled, with a single title, or filled, with the whole list from the store. load() goes back
 * to the unfilled state, fill() moves to the filled one, and select() works in both.
 */
#include "notes_search/notes/NoteContactPopUp.h"

#include "notes_search/notes/NoteContactButton.h"
#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>

NoteContactPopUp::NoteContactPopUp(NoteContactButton *button) : m_button(button)
{
    button->prepareMenu = [this] { fill(); };
}

NoteContactPopUp::~NoteContactPopUp()
{
    // The callback holds this object's pointer, so it must be cleared when the button lives
    // longer.
    if (m_button)
        m_button->prepareMenu = nullptr;
}

QStringList NoteContactPopUp::titlesFor(const std::vector<EntityContacts *> &contacts)
{
    QStringList titles{QMLocalized("None")};
    QHash<QString, int> seen;
    for (EntityContacts *contact : contacts) {
        const QString name = contact->fullName();
        // Three contacts named Ann become "Ann", "Ann (2)" and "Ann (3)", in list order.
        const int count = ++seen[name];
        titles << (count == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(count));
    }
    return titles;
}

namespace
{
EntityContacts *live(EntityContacts *contact)
{
    // The flag is read through the pointer, so a deleted record must still be in memory here.
    return contact && !contact->isDeleted() ? contact : nullptr;
}
} // namespace

void NoteContactPopUp::load(EntityContacts *selected)
{
    m_chosen = live(selected);
    m_filled = false;
    m_contacts.clear();
    showChosen();
}

void NoteContactPopUp::showChosen()
{
    if (!m_button)
        return;
    m_button->setItems({m_chosen ? m_chosen->fullName() : QMLocalized("None")});
    applyTitleColor();
}

void NoteContactPopUp::fill()
{
    if (m_filled || !m_button)
        return;
    // Set before select() below, which would otherwise put the single title back over the new
    // menu.
    m_filled = true;
    m_contacts = DBWorker::allDelegateds();
    const QStringList titles = titlesFor(m_contacts);
    std::vector<PopUpItem> items;
    items.reserve(size_t(titles.size()));
    for (const QString &title : titles)
        items.push_back(PopUpItem::item(title));
    items.front().grey = true; // "None"
    m_button->setMenuItems(items);
    select(m_chosen);
}

void NoteContactPopUp::select(EntityContacts *contact)
{
    m_chosen = live(contact);
    if (!m_filled) {
        showChosen();
        return;
    }
    // The contact at position 2 of m_contacts is item 3; index 0 stays when nothing is chosen.
    int index = 0;
    if (m_chosen) {
        const auto it = std::find(m_contacts.begin(), m_contacts.end(), m_chosen);
        if (it != m_contacts.end())
            index = int(it - m_contacts.begin()) + 1;
    }
    if (m_button)
        m_button->setSelectIndex(index);
    applyTitleColor();
}

EntityContacts *NoteContactPopUp::choose(int index)
{
    // Only the filled menu's items stand for contacts.
    if (m_filled) {
        m_chosen = contactAt(index);
        applyTitleColor();
    }
    // Before the fill, the only item is the chosen title itself, so picking it changes nothing.
    return m_chosen;
}

EntityContacts *NoteContactPopUp::contactAt(int index) const
{
    // The last valid index equals the size: three contacts answer to items 1 to 3.
    if (index <= 0 || index > int(m_contacts.size()))
        return nullptr;
    // A contact deleted since the fill keeps its item but gives null.
    return live(m_contacts[size_t(index - 1)]);
}

const std::vector<EntityContacts *> &NoteContactPopUp::arrayContacts()
{
    fill();
    return m_contacts;
}

qreal NoteContactPopUp::chosenTitleWidth() const
{
    return m_button ? ShownText::advance(m_button->title(), m_button->titleFont(), ShownText::WidestLine) : 0;
}

void NoteContactPopUp::applyTitleColor()
{
    if (m_button)
        m_button->setTitleTextColor(m_chosen ? QMColor::standartTextColor() : QMColor::standartTextGrayColor());
}
