#pragma once

#include "cards/CardLayout.h"
#include "cards/CardPhoto.h"
#include "cards/CardSections.h"
#include "cards/LinkedRecordRow.h"
#include "shell/main_window/RecordPanel.h"

#include <QPointer>
#include <array>
#include <memory>

class ImageViewSelected;
struct Notification;
class QMCardValues;
class QScrollArea;
class QVBoxLayout;
class Record;
class RowItemView;

// The base of the contact and company panels: a stored record shown in
// preview or edited in edit mode over an edit copy of it, on the record
// panel frame. Edit focuses the first field; Done writes the waiting photo,
// applies the copy, saves once and returns to preview; Cancel and Back drop
// the copy. Every change of mode reads the rows from the record again.
// While shown it follows "iCloudChange" (a reload in preview; the panel of a
// record deleted meanwhile closes). It follows every save that wrote its
// record or a record it links, whoever saved (another panel or window, an
// import, Undo): in preview it shows the newest values, while editing the
// fields the user left as they were take them and the linked row keeps the
// user's additions and removals over the newest set; a panel out of sight
// (under a pushed one) catches up when it shows again. The subclass builds
// its rows and fills them.
class CardPanel : public RecordPanel
{
    Q_OBJECT
public:
    struct Setup {
        PanelPlacement placement = PanelPlacement::Embedded;
        CardProfile profile;
        CardSections::Relations relations;
        LinkedRecordRow::Config linked;
        int linkedRel = -1; // the copy's relationship the linked row edits
        QString objectName;
        QString noPhotoImage; // the well's picture without a photo
        // A photo name whose file is gone leaves the well empty (else the
        // no-photo picture shows).
        bool emptyWellForMissingFile = false;
    };

    explicit CardPanel(const Setup &setup, QWidget *parent = nullptr);
    ~CardPanel() override;

    void clearController() override;
    Record *shownRecord() const override { return record(); }
    bool hasUnsavedEdits() const override;

    // The side of the photo well (both panels lay it out so).
    static constexpr int kWellSide = 60;
    ImageViewSelected *imageViewAvatar() const { return m_well; }
    RowItemView *titleRow() const { return m_titleRow; }
    CardSections &sections() { return *m_sections; }
    LinkedRecordRow &linkedRow() { return *m_linked; }
    CardPhoto &photo() { return m_photo; }
    QWidget *cardBlock() const { return m_card; }
    // The row views of the four sections and of the linked records.
    RowItemView *sectionRow(CardSections::Section section) const { return m_sectionRows[size_t(section)]; }
    RowItemView *linkedRowView() const { return m_linkedView; }
    double rowHeight(const RowItemView *row) const;

    // "iCloudChange": a reload in preview; nothing while editing.
    void reloadUI();
    // "RecordsSaved": see the class comment.
    void recordsSaved(const Notification &notification);

protected:
    // The shown record and the face over its edit copy.
    virtual Record *record() const = 0;
    virtual QMCardValues &values() const = 0;
    // A fresh copy of the record (the old one and its edits go).
    virtual void resetCopy() = 0;
    // Fills every row of the subclass from the copy and the mode.
    virtual void loadRows() = 0;
    // The first field of the title row.
    virtual QWidget *firstField() const = 0;
    // Done's first steps on the copy (names kept or trimmed).
    virtual void prepareDone() {}
    // The title row's frames from the mode and the texts.
    virtual void layoutTitle() = 0;
    // The rows' delete buttons beside the sections' and the linked row's.
    virtual std::vector<QWidget *> ownDeleteButtons() const { return {}; }
    // Observers of the subclass while the panel is shown.
    virtual void observeWhileShown() {}
    // While editing, after the copy took another writer's changes: the
    // subclass's own rows show the copy's values again, leaving a field
    // the user is typing in as it is.
    virtual void followWhileEditing() {}

    // The frame's Edit, Done and Cancel; Back drops the copy.
    void startEditing() override { setEditMode(); }
    bool done() override;
    void dropEdits() override { setPreviewMode(); }
    void willGoBack() override { resetCopy(); }

    // Building: a row appended to the card block (a RowItemView with a
    // height constraint), a block under the card.
    RowItemView *addRow(const QString &outlet, double height);
    RowItemView *addSectionRow(CardSections::Section section, const QString &outlet);
    RowItemView *addLinkedRow(const QString &outlet);
    void addBlock(QWidget *block);
    QWidget *document() const { return m_document; }
    // Called by the subclass once its value holder is made, before its
    // rows: the record's photo begins to be read while they are built.
    void readPhotoAhead();
    // Called by the subclass once its rows are built: wires the photo and
    // loads the preview.
    void finishSetup();

    void setRowHeight(RowItemView *row, double height);
    // Opens a record's panel over this one (the stack search).
    void openRecord(Record *record);

    void setEditMode();
    void setPreviewMode();
    // Every row again from the copy, then the mode's look.
    void loadAllData();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // Whether the keyboard focus is inside `widget` (a field being typed in).
    bool typingIn(const QWidget *widget) const;

private:
    void buildBody();
    // The record's photo in the well: at once when it is kept or small,
    // else once read on a worker.
    void showPhoto(const QString &photoName);
    QSize photoReadSize() const;
    void hoverAt(const QPoint &globalPos);
    // Shows what the store holds now (see recordsSaved).
    void followRecord();

    QString m_noPhotoImage;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_document = nullptr;
    QVBoxLayout *m_documentLayout = nullptr;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    RowItemView *m_titleRow = nullptr;
    ImageViewSelected *m_well = nullptr;
    LinkedRecordRow::Config m_linkedConfig;
    int m_linkedRel = -1;
    bool m_emptyWellForMissingFile = false;
    std::array<RowItemView *, CardSections::kSectionCount> m_sectionRows{};
    RowItemView *m_linkedView = nullptr;
    std::unique_ptr<CardSections> m_sections;
    std::unique_ptr<LinkedRecordRow> m_linked;
    CardPhoto m_photo;
    quint64 m_photoTicket = 0;
    bool m_built = false;
    // Its own Done is saving: nothing to take from that save.
    bool m_saving = false;
    // A save touched the record while the panel was out of sight.
    bool m_stale = false;
    // Owns the save observer: it outlives hides, which drop the others.
    QObject *m_savesObserver = nullptr;
};
