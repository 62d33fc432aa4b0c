#pragma once

#include <QPointer>
#include <QStringList>
#include <vector>

class EntityContacts;
class NoteContactButton;

// The contact pop-up of the note editors: "None" in grey, then every
// contact by full name (nameless ones first); item i stands for contact
// i − 1. A contact is chosen by record, so two contacts of the same name
// keep an item each (the later ones marked " (2)", " (3)", ...). Until the
// menu is about to open, the button holds the chosen title alone; the
// items are read from the store then.
class NoteContactPopUp
{
public:
    explicit NoteContactPopUp(NoteContactButton *button);
    ~NoteContactPopUp();
    NoteContactPopUp(const NoteContactPopUp &) = delete;
    NoteContactPopUp &operator=(const NoteContactPopUp &) = delete;

    // Starts again with `selected` chosen (none or a deleted contact:
    // "None"); the items are read afresh when the menu next opens.
    void load(EntityContacts *selected);
    // Reads every contact into the menu now (once per load).
    void fill();
    bool isFilled() const { return m_filled; }
    void select(EntityContacts *contact);
    // The user chose item `index`: its contact (none for "None" or an
    // index not held) becomes the chosen one.
    EntityContacts *choose(int index);
    EntityContacts *chosen() const { return m_chosen; }
    // The contact of item `index` of the filled menu.
    EntityContacts *contactAt(int index) const;
    // The contacts of the menu, filled first.
    const std::vector<EntityContacts *> &arrayContacts();
    // The width of the chosen title in the pop-up's font.
    qreal chosenTitleWidth() const;

    // "None", then one title per contact, repeated names numbered.
    static QStringList titlesFor(const std::vector<EntityContacts *> &contacts);

private:
    void showChosen();
    void applyTitleColor();

    QPointer<NoteContactButton> m_button;
    std::vector<EntityContacts *> m_contacts;
    EntityContacts *m_chosen = nullptr;
    bool m_filled = false;
};
