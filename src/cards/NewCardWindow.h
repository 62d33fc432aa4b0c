#pragma once

#include "cards/CardLayout.h"
#include "cards/CardPhoto.h"
#include "cards/CardSections.h"
#include "cards/LinkedRecordRow.h"
#include "uikit/chrome/NewRecordWindow.h"

#include <QPointer>
#include <memory>
#include <vector>

class EditCopy;
class ImageViewSelected;
class ObjectStore;
class Record;
class RowItemView;

// The window base of the new-contact and new-company windows: a scrolling
// card of stacked rows over an edit copy of a record that does not exist
// yet, always editing. Nothing reaches the store before Save, which writes
// the pending photo first, inserts the copy (the record, its typed items,
// its links to records still alive), saves once, posts the window's
// notification and closes. A failed save takes the inserted records out
// again and keeps the window with its edits (a store whose file went holds
// them: StoreError::changesKept). The title bar's close button
// asks first ("Save", "Cancel", "Don't Save"), even for an untouched card.
class NewCardWindow : public NewRecordWindow
{
    Q_OBJECT
public:
    struct Spec {
        const char *objectName = "";
        const char *title = "";
        int entityIndex = 0;
        int photoAttr = 0;
        CardProfile profile;
        CardSections::Relations relations;
        LinkedRecordRow::Config linked;
        int linkedRel = 0;
        // Posted after a successful save.
        const char *notification = "";
    };

    ~NewCardWindow() override;

    EditCopy &copy() { return *m_copy; }
    CardSections &sections() { return *m_sections; }
    LinkedRecordRow &linkedRow() { return *m_linked; }
    CardPhoto &photo() { return m_photo; }
    ImageViewSelected *imageViewAvatar() const { return m_imageViewAvatar; }
    // The rows in creation order, and one by its string tag.
    const std::vector<RowItemView *> &rows() const { return m_rows; }
    RowItemView *row(const QString &stringTag) const;
    // The rows as they stack on screen, top first.
    std::vector<RowItemView *> stackedRows() const;
    // The record the last successful Save made; nullptr before.
    Record *savedRecord() const { return m_savedRecord; }

    void clickButtonSave() override;
    // Whether anything was typed, chosen or pasted into the card.
    bool holdsInput() const override;

protected:
    NewCardWindow(const Spec &spec, QWidget *parent = nullptr);

    // Building, in the subclass's constructor: the rows (creation order),
    // then their stacking order, then the four section rows and the
    // linked-record row, then finishLoading().
    RowItemView *addRow(qint64 tag, const char *stringTag, double height, const char *objectName);
    void stackRows(const std::vector<RowItemView *> &order);
    void setSectionRows(RowItemView *phones, RowItemView *emails, RowItemView *urls, RowItemView *addresses,
                        RowItemView *linked);
    // Loads the empty sections and the linked-record row.
    void finishLoading();

    // A grey caption of a single-value row.
    static QWidget *makeCaption(QWidget *parent, const char *name, const QString &text);
    static QWidget *makeDeleteButton(QWidget *parent, const char *name);
    void setRowHeight(RowItemView *row, double height);

    // What the window itself decides.
    virtual bool nameEmpty() const = 0;
    virtual void focusName() = 0;
    // The names trimmed into the copy just before the insert.
    virtual void trimNames() = 0;
    // The delete buttons of the window's own rows, shown on hover.
    virtual std::vector<QWidget *> ownDeleteButtons() const = 0;
    // A row's width changed: lay out what it holds again.
    virtual void rowResized(RowItemView *row);
    // Save dropped choices deleted elsewhere from the copy: the window's
    // own rows show the copy again.
    virtual void choicesDropped() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Record *insertCopy(ObjectStore *store, EditCopy &copy, std::vector<Record *> &made);
    // Takes records deleted since they were chosen out of the copy and
    // tells the user; whether there were any.
    bool dropDeletedChoices();
    void hover();

    Spec m_spec;
    std::unique_ptr<EditCopy> m_copy;
    CardPhoto m_photo;
    std::unique_ptr<CardSections> m_sections;
    std::unique_ptr<LinkedRecordRow> m_linked;
    ImageViewSelected *m_imageViewAvatar = nullptr;
    std::vector<RowItemView *> m_rows;
    std::array<RowItemView *, CardSections::kSectionCount> m_sectionRows{};
    RowItemView *m_linkedRow = nullptr;
    Record *m_savedRecord = nullptr;
    // A photo file this window wrote for a save that then failed: it goes
    // again when the window closes unsaved (unless a record names it).
    QString m_writtenForFailedSave;
};
