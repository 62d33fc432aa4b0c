#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Record;

// What a new-record window chose (a project, a contact, a company, ...) and
// another window, Undo or the sync deleted while it was open. Save checks
// its choices with it first: the deleted ones are dropped from the window's
// copy and the user is told which, and the window stays open with all the
// rest of its input; a second Save saves without them (or with new choices).
// It names what was deleted; the window tells the user. A record panel in
// Edit tells the same as soon as the deletion is saved.
class DeletedChoices
{
public:
    // Notes the record when it was deleted; answers whether it was.
    bool check(const Record *record);
    template <class T> std::vector<T *> keptOf(const std::vector<T *> &records)
    {
        std::vector<T *> kept;
        for (T *r : records)
            if (!check(r))
                kept.push_back(r);
        return kept;
    }
    // Notes each record as check() does.
    void note(const std::vector<Record *> &records)
    {
        for (const Record *r : records)
            check(r);
    }
    bool any() const { return !m_names.isEmpty(); }
    // "“Acme” was deleted while this window was open." and what stays.
    QString title() const;
    QString message() const;
    // What a record panel says instead: its Done keeps the links the record
    // had (a panel shows this at once, nothing waits for a second Done).
    QString panelMessage() const;
    // How a record is named to the user: a contact by its name, others by
    // their title.
    static QString nameOf(const Record *record);

private:
    QStringList m_names;
};
