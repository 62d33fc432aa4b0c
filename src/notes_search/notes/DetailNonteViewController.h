#pragma once

#include "model/QMNote.h"
#include "notes_search/notes/NoteFields.h"
#include "shell/main_window/RecordPanel.h"

#include <QPointer>
#include <memory>
#include <vector>

class EntityContacts;
class EntityNote;
class ImageButton;
class ItemListProject;
class QLabel;
class NoteContactButton;
class QPlainTextEdit;
class QScrollArea;
struct Notification;

// The note panel at the right of the notes list: the note's title, when it
// was made, its contact and its details, read-only in preview and editable
// after Edit, on the record panel frame (only its Edit button shows).
// Edits go into a copy of the note; Done stores them with one save, and
// leaving without Done drops them. The contact line's arrow opens the
// contact's panel on the window's panel stack.
class DetailNonteViewController : public RecordPanel
{
    Q_OBJECT
public:
    // The note must be given (a stored record).
    DetailNonteViewController(EntityNote *note, PanelPlacement placement, QWidget *parent = nullptr);
    ~DetailNonteViewController() override;

    Kind kind() const override { return Kind::NotePanel; }
    Record *shownRecord() const override;
    void clearController() override;
    bool hasUnsavedEdits() const override;

    EntityNote *note() const { return m_record; }
    QMNote &noteCopy() { return m_note; }
    // The note gone (a sync deleted it): the panel shows nothing.
    bool isEmptied() const { return m_emptied; }
    // The pop-up's contacts (read now when the menu was not filled yet).
    const std::vector<EntityContacts *> &arrayContacts();
    DetailPanel *contactDetailViewController() const { return m_contactDetailViewController; }
    const NoteLayout::Frames &frames() const { return m_frames; }

    // The parts (object names as their outlets).
    QScrollArea *mainScrollView() const { return m_fields->scroll; }
    QWidget *documentViewScroll() const { return m_fields->document; }
    QLabel *labelCreateDate() const { return m_labelCreateDate; }
    QWidget *viewTitle() const { return m_fields->viewTitle; }
    LongTextEdit *textFieldTitle() const { return m_fields->title; }
    NoteContactButton *popupButtonContact() const { return m_fields->popUpContact; }
    ImageButton *buttonDeleteContact() const { return m_fields->deleteContact; }
    QWidget *viewDetail() const { return m_fields->viewDetail; }
    LongTextEdit *textFieldDetail() const { return m_fields->detail; }
    ImageButton *buttonDeleteDetail() const { return m_fields->deleteDetail; }
    ItemListProject &contactPreview() const { return *m_contactPreview; }

    void changePopupButtonContact(int index);
    void clickButtonDeleteContact();
    void clickButtonDeleteDetail();
    // The contact line's arrow.
    void goToContact();
    // The pointer moved to this point of the document view.
    void mouseMoved(const QPointF &documentPoint);
    // Lays the controls out for the current texts, mode and width.
    void setAllFrame();

protected:
    // Edit; Done: the copy stored with one save, "CoreDataChangeNote",
    // preview (an emptied title keeps the stored one); Cancel (Escape)
    // drops the copy.
    void startEditing() override { setEditMode(); }
    bool done() override;
    void dropEdits() override;
    void emptyPanel() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildView();
    void setEditMode();
    void setPreviewMode();
    void modeChanged();
    void setAllData();
    // The note's title and details into their fields.
    void showTexts();
    // Measures the texts and places the controls for the document width W.
    void layOutAt(qreal W);
    EntityContacts *shownContact() const;
    bool storeEdits();
    void reloadFromStore();
    // "RecordsSaved": the note or its contact saved by another writer.
    void recordsSaved(const Notification &notification);

    EntityNote *m_record = nullptr;
    QMNote m_note;
    bool m_emptied = false;
    bool m_filling = false;
    // Its own Done is saving: nothing to take from that save.
    bool m_saving = false;
    NoteLayout::Frames m_frames;
    qreal m_laidOutWidth = -1;
    bool m_sized = false;        // had its first resize
    bool m_textsPending = false; // the fields get the note's texts at the next layout
    QPointer<DetailPanel> m_contactDetailViewController;

    std::unique_ptr<NoteFields> m_fields;
    QLabel *m_labelCreateDate = nullptr;
    std::unique_ptr<ItemListProject> m_contactPreview;
};
