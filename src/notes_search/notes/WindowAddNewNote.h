#pragma once

#include "model/QMNote.h"
#include "notes_search/notes/NoteFields.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/PendingInput.h"

#include <memory>
#include <vector>

class EntityContacts;
class EntityNote;
class ImageButton;
class QMButton;
class NoteContactButton;
class QPlainTextEdit;
class QScrollArea;

// The "New Note" window: a title, a contact and details composed in a note
// value that is no record until Save inserts it with one save. The close
// button asks whether to save, whatever the window holds; a quit or any
// other close asks when it holds input.
class WindowAddNewNote : public GeneralWindow, public PendingInput
{
    Q_OBJECT
public:
    explicit WindowAddNewNote(QWidget *parent = nullptr);
    ~WindowAddNewNote() override;

    // Sets the toolbar's maker of new-note windows.
    static void install();

    const QMNote &noteTemp() const { return m_noteTemp; }
    // The pop-up's contacts (read now when the menu was not filled yet).
    const std::vector<EntityContacts *> &arrayContacts();
    const NoteLayout::Frames &frames() const { return m_frames; }
    // The note the last Save stored; none before.
    EntityNote *savedNote() const { return m_saved; }

    QScrollArea *scrollViewMain() const { return m_fields->scroll; }
    QWidget *documentViewScroll() const { return m_fields->document; }
    QWidget *viewTitle() const { return m_fields->viewTitle; }
    QPlainTextEdit *textFieldTitle() const { return m_fields->title; }
    NoteContactButton *popupButtonContact() const { return m_fields->popUpContact; }
    ImageButton *buttonDeleteContact() const { return m_fields->deleteContact; }
    QWidget *viewDetail() const { return m_fields->viewDetail; }
    QPlainTextEdit *textFieldDetail() const { return m_fields->detail; }
    ImageButton *buttonDeleteDetail() const { return m_fields->deleteDetail; }
    QMButton *buttonSave() const { return m_buttonSave; }

    // Save: an empty title only takes the focus; else the note is inserted
    // (made now), saved, "CoreDataAddNewNote" posted and the window closed.
    // A failed save takes the note out again and keeps the window (a store
    // whose file went holds it: StoreError::changesKept).
    void clickButtonSave();
    // The close button: "Save", "Cancel" or "Don't Save".
    void clickButtonClose();
    // PendingInput: a title, contact or details entered; the close question.
    bool holdsInput() const override;
    bool settleBeforeQuit() override;
    void changePopupButtonContact(int index);
    void clickButtonDeleteContact();
    void clickButtonDeleteDetail();
    // The pointer moved to this point of the document view.
    void mouseMoved(const QPointF &documentPoint);
    void setAllFrame();

protected:
    // Every close of a window holding input asks (Alt+F4, the window
    // manager's Close) as the close button does.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateSaveButton();
    void placeButtonSave();

    QMNote m_noteTemp;
    NoteLayout::Frames m_frames;
    EntityNote *m_saved = nullptr;

    QMButton *m_buttonSave = nullptr;
    std::unique_ptr<NoteFields> m_fields;
};
