#pragma once

#include "calendar_sync/windows/ImportContactsModel.h"
#include "platform/HeapPolicy.h"
#include "store/ContactOrder.h"
#include "uikit/chrome/GeneralWindow.h"

#include <memory>
#include <optional>
#include <vector>

class EntityAddressType;
class EntityEmailType;
class EntityPhoneType;
class EntityURLType;
class ObjectStore;
class Record;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QThread;
class QTimer;
class TableViewExtended;

// "Import contacts": the address book's contacts under letter headers, the
// ones already stored shown marked; marked ones become contact records on
// "Done", with company, phones, e-mails, addresses, web addresses, birthday
// and photo.
//
// The address book is read on a thread of its own while the window shows a
// bar and "Cancel", keeping of each card only what the list shows; the
// marked cards are read again in full when they are imported, on a thread
// of their own while their contacts are made and saved in steps on the
// event loop, so neither a large book nor a large import holds the window.
class ImportContactWindowController : public GeneralWindow
{
    Q_OBJECT
public:
    // contactsRoot: the address book's folder (the user's by default).
    explicit ImportContactWindowController(const QString &contactsRoot = QString(),
                                           QWidget *parent = nullptr);
    ~ImportContactWindowController() override;

    // The people list's import button opens a new one through this maker.
    static void install();

    // First and last name in the user's name order; empty for neither.
    static QString fullNameWith(const QString &firstName, const QString &lastName);
    // The type record of a label (its ASCII letters against the seeded
    // words, case-insensitive); the list's last record without a match.
    static EntityPhoneType *phoneTypeWith(const QString &label, const std::vector<EntityPhoneType *> &types);
    static EntityEmailType *emailTypeWith(const QString &label, const std::vector<EntityEmailType *> &types);
    static EntityAddressType *addressTypeWith(const QString &label,
                                              const std::vector<EntityAddressType *> &types);
    static EntityURLType *urlsTypeWith(const QString &label, const std::vector<EntityURLType *> &types);

    ImportContactsModel *model() const { return m_model; }
    TableViewExtended *tableViewImport() const { return m_table; }
    QLineEdit *searchFieldTitle() const { return m_search; }
    QPushButton *buttonMarkAll() const { return m_buttonMarkAll; }
    QPushButton *buttonSave() const { return m_buttonSave; }
    QPushButton *buttonCancel() const { return m_buttonCancel; }
    QProgressBar *progressBar() const { return m_progress; }
    bool markAllActive() const { return m_markAllActive; }
    int countContacts() const { return int(m_model->entries().size()); }
    // While the address book is being read (the list is empty meanwhile).
    bool isReading() const { return m_thread != nullptr; }
    // Stops the reading and closes the window; nothing is imported.
    void cancelReading();
    // The address book's files and cards that were not read, one sentence
    // each.
    QStringList problems() const { return m_problems; }
    // What the window says when cards were left out: how many of the cards
    // found are listed, how many have no first or last name, how many are
    // groups, then the problems (the first few dozen, and how many more);
    // empty when every card found is listed.
    QString problemsText() const;
    QLabel *labelProblems() const { return m_labelProblems; }
    // Problem sentences shown at most; the rest are counted.
    static constexpr int kShownProblems = 24;

    void didClickedRow(int row);
    void clickButtonMarkAll();
    void controlTextDidChange(const QString &text);
    // Imports the marked contacts, posts "CoreDataAddNewContact" and closes
    // (10 ms later, as the click returns first).
    void clickButtonSave();
    // Imports one address book contact (no save).
    void importContactToDataBase(const SystemContact &contact);

signals:
    // The address book was read and the list shows it.
    void listed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 560;
    // Up to this many contacts import in one turn and one save, without the
    // bar (and as one step of Undo).
    static constexpr size_t kQuietImport = 500;

    // What one import looks up for every card, read once per import: the
    // stored contacts' names and the photo files by size and content.
    struct ImportIndex;
    // The reading thread's work and answer.
    struct Reading;
    // An import under way.
    struct ImportRun;
    QString storedPhotoName(const QByteArray &data);
    // Writes the card's photo file; the name it is stored under, or nullopt
    // (counted in m_photosNotWritten) when the write failed.
    std::optional<QString> storePhoto(const SystemContact &contact, const QString &first,
                                      const QString &last);
    void startReading();
    void takeListing();
    void showProblems();
    void buttonMarkSetTitle();
    void finishSave();
    void startImport();
    void importStep();
    void importSteps();
    // One contact's records, each noted in `made` as soon as it is made;
    // false when a contact of the name is stored already.
    bool importContact(ObjectStore &store, const SystemContact &contact, std::vector<Record *> &made);
    void endImport();
    // Memory ran out: the import stops, what is made whole is saved, the
    // user is told.
    void stopOutOfMemory();
    // An import stopped by a failed save: how many marked cards it never made.
    static void tellSaveStopped(int notImported, int withoutPhoto);
    // What the import says of contacts stored without the photo their card had.
    static QString withoutPhotosText(int withoutPhoto);
    void tellOutOfMemory();

    // The window's reading and importing make and free many large blocks:
    // kept in the heaps for reuse while it is open.
    HeapPolicy::Roomy m_roomyHeap;
    QString m_root;
    ImportContactsModel *m_model = nullptr;
    TableViewExtended *m_table = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_labelProblems = nullptr;
    QScrollArea *m_scrollProblems = nullptr;
    QStringList m_problems;
    QStringList m_files; // the address book's files, by the entries' `file`
    int m_cardsFound = 0;
    int m_withoutName = 0; // cards left out for having neither a first nor a last name
    int m_groupCards = 0;  // cards left out for their kind
    QPushButton *m_buttonMarkAll = nullptr;
    QPushButton *m_buttonSave = nullptr;
    QPushButton *m_buttonCancel = nullptr;
    bool m_markAllActive = true;
    bool m_saving = false;
    std::vector<EntityPhoneType *> m_phoneTypes;
    std::vector<EntityEmailType *> m_emailTypes;
    std::vector<EntityAddressType *> m_addressTypes;
    std::vector<EntityURLType *> m_urlTypes;
    std::unique_ptr<ImportIndex> m_index; // while an import runs
    QProgressBar *m_progress = nullptr;
    std::shared_ptr<Reading> m_reading;
    QThread *m_thread = nullptr;
    QTimer *m_progressTimer = nullptr;
    std::unique_ptr<ImportRun> m_run;
    bool m_outOfMemory = false;            // the import under way ran out of memory
    int m_imported = 0;                    // contacts the import made whole
    int m_photosNotWritten = 0;            // contacts kept without the photo their card had
    ContactOrder::Keys *m_added = nullptr; // the run's contacts made, while it runs
    std::vector<Record *> m_made;          // the records of the contact being made
};
