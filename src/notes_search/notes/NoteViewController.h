#pragma once

#include "contacts/RecordListTab.h"

#include <QPointer>

class EntityNote;
class QPushButton;
class WindowAddNewNote;

// The Notes list of the sidebar's "Notes" row: every note by title, the
// note panel of the note the user picks at the right, "New Note" in the
// toolbar and the header's Add button, deletion with the Delete key. The
// panel opens only on a row the user clicks or moves to with the keys;
// reloads, deletions and the search's hand-off select rows without it.
class NoteViewController : public RecordListTab
{
    Q_OBJECT
public:
    explicit NoteViewController(QWidget *parent = nullptr);
    ~NoteViewController() override;

    // Registers the list for the sidebar's "Notes" row.
    static void install();

    // The header's Add: a new window on every click.
    void clickButtonAdd();

    QPushButton *buttonAddNote() const { return m_buttonAddNote; }
    ToolBarButton *buttonAdd() const { return m_buttonAdd; }
    WindowAddNewNote *windowNewNote() const { return m_windowNewNote; }
    EntityNote *noteAt(int row) const;

protected:
    std::vector<Record *> fetchRecords() override;
    CellCategoyTitleDetail::Content contentOf(const Record *record) const override;
    DetailPanel *makePanel(Record *record) override;
    QStringList observedNotifications() const override;
    void deleteRecord(ObjectStore *store, Record *record) override;
    bool selectItemOpensPanel() const override { return false; }
    void layoutTopView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void userPicked(int row);

    QPushButton *m_buttonAddNote = nullptr;
    ToolBarButton *m_buttonAdd = nullptr;
    QPointer<WindowAddNewNote> m_windowNewNote;
    // A key that moves the selection was pressed: the next selection change
    // is the user's.
    bool m_keyMove = false;
};
