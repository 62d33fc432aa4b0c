#pragma once

#include <QPointer>
#include <QStringList>
#include <vector>

class EntityContacts;
class QMPopUpButton;
class QProxyStyle;

// The contact pop-up of the note editors: "None" in grey, then every
// contact by full name (nameless ones first); item i stands for contact
// i − 1. A contact is chosen by record, so two contacts of the same name
// keep an item each (the later ones marked " (2)", " (3)", ...).
class NoteContactPopUp
{
public:
    explicit NoteContactPopUp(QMPopUpButton *button);
    ~NoteContactPopUp();
    NoteContactPopUp(const NoteContactPopUp &) = delete;
    NoteContactPopUp &operator=(const NoteContactPopUp &) = delete;

    // Refills the items from the store and chooses `selected` (none, a
    // contact not listed or a deleted one: "None").
    void load(EntityContacts *selected);
    void select(EntityContacts *contact);
    // The contact of item `index`; none for "None" or an index not held.
    EntityContacts *contactAt(int index) const;
    const std::vector<EntityContacts *> &arrayContacts() const { return m_contacts; }
    // The width of the chosen item's title in the pop-up's font.
    qreal chosenTitleWidth() const;

    // The chosen title in grey for "None", else in the text colour (after
    // a choice from the menu).
    void applyTitleColor();

    // "None", then one title per contact, repeated names numbered.
    static QStringList titlesFor(const std::vector<EntityContacts *> &contacts);

private:

    QPointer<QMPopUpButton> m_button;
    std::vector<EntityContacts *> m_contacts;
    QProxyStyle *m_menuStyle = nullptr;
};
