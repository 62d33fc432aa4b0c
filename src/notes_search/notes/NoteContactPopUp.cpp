#include "notes_search/notes/NoteContactPopUp.h"

#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/style/QMColor.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace
{
// Draws the menu's first item ("None") in grey.
class FirstItemGreyStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        if (element == CE_MenuItem && menu && !menu->actions().isEmpty() &&
            menu->actionGeometry(menu->actions().first()) == option->rect) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem grey(*item);
                for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                    grey.palette.setColor(role, QMColor::standartTextGrayColor());
                QProxyStyle::drawControl(element, &grey, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};
} // namespace

NoteContactPopUp::NoteContactPopUp(QMPopUpButton *button) : m_button(button)
{
    m_menuStyle = new FirstItemGreyStyle;
    m_menuStyle->setParent(button);
}

NoteContactPopUp::~NoteContactPopUp() = default;

QStringList NoteContactPopUp::titlesFor(const std::vector<EntityContacts *> &contacts)
{
    QStringList titles{QMLocalized("None")};
    QHash<QString, int> seen;
    for (EntityContacts *contact : contacts) {
        const QString name = contact->fullName();
        const int count = ++seen[name];
        titles << (count == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(count));
    }
    return titles;
}

void NoteContactPopUp::load(EntityContacts *selected)
{
    m_contacts = DBWorker::allDelegateds();
    if (!m_button)
        return;
    m_button->setItems(titlesFor(m_contacts));
    if (QMenu *menu = m_button->buttonMenu())
        menu->setStyle(m_menuStyle);
    select(selected);
}

void NoteContactPopUp::select(EntityContacts *contact)
{
    int index = 0;
    if (contact && !contact->isDeleted()) {
        const auto it = std::find(m_contacts.begin(), m_contacts.end(), contact);
        if (it != m_contacts.end())
            index = int(it - m_contacts.begin()) + 1;
    }
    if (m_button)
        m_button->setSelectIndex(index);
    applyTitleColor();
}

EntityContacts *NoteContactPopUp::contactAt(int index) const
{
    if (index <= 0 || index > int(m_contacts.size()))
        return nullptr;
    EntityContacts *contact = m_contacts[size_t(index - 1)];
    return contact->isDeleted() ? nullptr : contact;
}

qreal NoteContactPopUp::chosenTitleWidth() const
{
    return m_button ? QFontMetricsF(m_button->titleFont()).horizontalAdvance(m_button->title()) : 0;
}

void NoteContactPopUp::applyTitleColor()
{
    if (m_button)
        m_button->setTitleTextColor(m_button->selectIndex() <= 0 ? QMColor::standartTextGrayColor()
                                                                 : QMColor::standartTextColor());
}
