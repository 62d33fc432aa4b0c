#include "calendar_sync/windows/ImportContactWindowController.h"

#include "calendar_sync/windows/ImportContactsDelegate.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/contacts/ContactCardFeed.h"
#include "platform/contacts/ContactStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/EntityAddress.h"
#include "store/EntityAddressType.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityURL.h"
#include "store/EntityURLType.h"
#include "store/FileManager.h"
#include "store/IcloudManager.h"
#include "store/ImportedPhotos.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/TableViewExtended.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// A missing text as the empty text, never as no value.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A first and a last name in the given name order (0: first name first).
QString nameInOrder(int order, const QString &firstName, const QString &lastName)
{
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return order == 0 ? firstName + QLatin1Char(' ') + lastName : lastName + QLatin1Char(' ') + firstName;
    return firstName.isEmpty() ? lastName : firstName;
}

// Whether a title is nameInOrder's of the names, compared in place: every
// card a large import reads asks.
bool isNameInOrder(QStringView title, int order, const QString &firstName, const QString &lastName)
{
    if (firstName.isEmpty() || lastName.isEmpty())
        return title == (firstName.isEmpty() ? QStringView(lastName) : QStringView(firstName));
    const QStringView a = order == 0 ? firstName : lastName;
    const QStringView b = order == 0 ? lastName : firstName;
    return title.size() == a.size() + 1 + b.size() && title.startsWith(a) && title[a.size()] == u' ' &&
           title.endsWith(b);
}

// Work of one step of an import, before the window's events are let in.
constexpr int kStepMs = 25;
// The time one save of a large import should take, a step of its own.
constexpr int kSaveMs = 40;
// Bytes of the address book read again at a time while importing (some
// forty cards, made between two looks at the clock).
constexpr qint64 kImportPiece = 8 * 1024;
// Pieces read ahead of the contacts made: a part's worth (some four
// thousand cards), so the reading goes on while a part is saved.
constexpr int kImportPiecesAhead = 96;
// How long a part's save waits when the store's log is being started over.
constexpr int kPostponedSaveMs = 10;
// How often the end of an import looks whether the contacts' sort and the
// sync of its saves are over.
constexpr int kLookAgainMs = 5;
// SQLite's cache of the store file's pages while a large import saves.
constexpr int kImportPageCacheKib = 4096;

// The memory the reading thread freed goes back to the system: its arena
// would keep tens of megabytes of the cards' passing values for the rest of
// the run.
void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Whether a label's ASCII letters are a word's, case-insensitive; compared
// in place, as every phone and e-mail of a large import asks.
bool sameLetters(QStringView label, const char *word)
{
    const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    qsizetype at = 0;
    bool any = false;
    for (const char *w = word;; ++w) {
        while (*w && !isLetter(char16_t(*w)))
            ++w;
        while (at < label.size() && !isLetter(label[at].unicode()))
            ++at;
        if (!*w || at == label.size())
            return !*w && at == label.size() && any;
        if (lower(char16_t(*w)) != lower(label[at].unicode()))
            return false;
        any = true;
        ++at;
    }
}

template <class T>
T *typeWith(const QString &label, const std::vector<T *> &types, std::initializer_list<const char *> words)
{
    if (types.empty())
        return nullptr;
    int position = 0;
    for (const char *word : words) {
        if (sameLetters(label, word))
            return position < int(types.size()) ? types[size_t(position)] : types.back();
        ++position;
    }
    return types.back();
}
} // namespace

struct ImportContactWindowController::ImportIndex {
    // First and last name of the contacts with both, as EntityContacts::firstName matches them.
    QSet<std::pair<QString, QString>> names;
    // The images folder's files by size (listed once), their digests read when first asked.
    struct Photo {
        QString name;
        QByteArray digest;
    };
    std::optional<QHash<qint64, QList<Photo>>> photos;
};

struct ImportContactWindowController::Reading {
    std::atomic_bool cancel{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    // Given by the thread when it ends; complete unless stopped.
    bool complete = false;
    std::vector<ImportContactsModel::Entry> entries;
    QSet<int> present;
    std::vector<ImportContactsModel::Row> rows;
    std::vector<ImportContactsModel::Row> shownRows;
    QStringList files;
    QStringList problems;
    QStringList photoProblems; // cards whose photo could not be read
    int cardsFound = 0;
    int groupCards = 0;
    int withoutName = 0;

    // On the thread: the address book read for the list, the entries named
    // in this name order and those among the stored names marked present.
    // A stored contact without a photo whose card has one is not present:
    // importing it adds the photo (one an earlier import could not write).
    void read(const QString &root, const QSet<QString> &stored, const QSet<QString> &withoutPhoto, int order)
    {
        ContactStore book(root);
        const bool whole = book.read(
            VCardReader::Detail::Names,
            [&](SystemContact &&c) {
                const QString title = nameInOrder(order, c.givenName, c.familyName);
                if (title.isEmpty()) {
                    ++withoutName;
                    return;
                }
                // Decoded here, small, once judged by what decoding it would
                // hold: a row never decodes while it paints.
                QImage photo = ImportContactsModel::photoOfRow(c.imageData);
                if (photo.isNull() && !c.imageData.isEmpty())
                    photoProblems << QMLocalized(
                                         "The photo of “%1” could not be read: it is imported without it.")
                                         .arg(title);
                if (stored.contains(title) && (photo.isNull() || !withoutPhoto.contains(title)))
                    present.insert(int(entries.size()));
                entries.push_back({title, std::move(photo), c.file, c.card});
            },
            [&](qint64 read, qint64 all) {
                done = read;
                total = all;
                return !cancel;
            });
        if (!whole || cancel)
            return;
        files = book.files();
        problems = book.problems() + photoProblems;
        cardsFound = book.cardsFound();
        groupCards = book.groupCards();
        QList<int> all;
        all.reserve(qsizetype(entries.size()));
        for (int i = 0; i < int(entries.size()); ++i)
            all << i;
        rows = ImportContactsModel::groupContacts(entries, all);
        shownRows = rows;
        complete = !cancel;
    }
};

struct ImportContactWindowController::ImportRun {
    // The name order, asked once: every card read and every contact's
    // search rows name it.
    StoreHooks::OrderHeld order;
    // The marked cards, read again on a thread of their own while the
    // contacts of those read before are made and saved.
    std::unique_ptr<ContactCardFeed> cards;
    // The marked entries by their card's place (file, card), sorted; each
    // taken once its card is read. A sorted array, not a hash: made at the
    // click in a few milliseconds, where a hash of a large book's places
    // held the window for most of a tenth of a second.
    struct Marked {
        std::pair<int, int> place;
        int entry;
        bool taken;
    };
    std::vector<Marked> marked;
    // Marked entries whose card was not read yet.
    int unread = 0;
    // The marked entry of a place, not yet taken; null for none.
    Marked *unreadAt(std::pair<int, int> place)
    {
        const auto at =
            std::lower_bound(marked.begin(), marked.end(), place,
                             [](const Marked &m, const std::pair<int, int> &p) { return m.place < p; });
        return at != marked.end() && at->place == place && !at->taken ? &*at : nullptr;
    }
    // Nothing more is looked for.
    void forgetUnread()
    {
        marked.clear();
        unread = 0;
    }
    // A small import: the contacts made in one turn and one save at the end.
    std::vector<SystemContact> held;
    bool large = false;
    bool stopped = false;
    // Stopped by a save that failed (a full disk): the marked cards not
    // made by then are told as not imported.
    bool saveFailed = false;
    // The last part and the held rows are saved: the import ends.
    bool lastSaved = false;
    // Changes of the user's were pending when the import began: the first
    // part's save waits for the disk.
    bool othersPending = false;
    int total = 0;
    int done = 0;
    // Contacts made since the last save, and how many a save may take: as
    // many as it writes in about kSaveMs, learnt from the saves so far.
    int unsaved = 0;
    int perSave = 200;
    std::optional<StoreUndoLog::Pause> notUndoable;
    std::optional<DidSaveHandling::UpdatesHeld> rowsHeld;
    // The search rows of a large import are written with each part's save
    // and kept in the file only: held as records they would be most of
    // what the import adds to memory, and of the time its saves take.
    std::optional<ObjectStore::RowsWithoutRecords> rowsInFileOnly;
    // Each part writes its rows to new pages: a small cache of the file's
    // pages serves as well as the store's usual one, in a fourth of the room.
    std::optional<ObjectStore::PageCacheLimit> smallPageCache;
    // The contacts made, sorted as the People list has them on a thread of
    // its own once the last is made (while the last parts are saved): the
    // list merges them in at the end instead of sorting every contact on
    // the window's thread.
    ContactOrder::Keys added{StoreHooks::displayOrder()};
    std::unique_ptr<QThread> sorting;

    ~ImportRun() { waitForSorting(); }
    void startSorting()
    {
        if (sorting)
            return;
        sorting.reset(QThread::create([keys = &added] { keys->sort(); }));
        sorting->start();
    }
    void waitForSorting()
    {
        if (sorting)
            sorting->wait();
    }
};

void ImportContactWindowController::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::ImportContact, [] { return new ImportContactWindowController; });
}

QString ImportContactWindowController::fullNameWith(const QString &firstName, const QString &lastName)
{
    return nameInOrder(StoreHooks::displayOrder(), firstName, lastName);
}

EntityPhoneType *ImportContactWindowController::phoneTypeWith(const QString &label,
                                                              const std::vector<EntityPhoneType *> &types)
{
    return typeWith(label, types,
                    {"home", "work", "iPhone", "mobile", "main", "home fax", "work fax", "pager", "other"});
}

EntityEmailType *ImportContactWindowController::emailTypeWith(const QString &label,
                                                              const std::vector<EntityEmailType *> &types)
{
    return typeWith(label, types, {"home", "work", "iCloud", "other"});
}

EntityAddressType *
ImportContactWindowController::addressTypeWith(const QString &label,
                                               const std::vector<EntityAddressType *> &types)
{
    return typeWith(label, types, {"home", "work", "other"});
}

EntityURLType *ImportContactWindowController::urlsTypeWith(const QString &label,
                                                           const std::vector<EntityURLType *> &types)
{
    return typeWith(label, types, {"home", "work", "Facebook", "Twitter", "LinkedIn", "other"});
}

ImportContactWindowController::ImportContactWindowController(const QString &contactsRoot, QWidget *parent)
    : GeneralWindow(parent), m_root(contactsRoot)
{
    setObjectName(QStringLiteral("importContactWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setTitleToolBar(QMLocalized("Import contacts"));
    // One size: the window manager offers no maximise.
    setFixedSize(kWidth, kHeight);
    QWidget *content = setUpTitleBar();

    m_model = new ImportContactsModel(this);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 10, 16, 14);
    column->setSpacing(10);
    m_search = new QMSearchField(content);
    m_search->setObjectName(QStringLiteral("searchFieldTitle"));
    connect(m_search, &QLineEdit::textChanged, this, &ImportContactWindowController::controlTextDidChange);
    column->addWidget(m_search);

    // Files and cards of the address book that were not read are named, not
    // skipped without a word; a long list scrolls.
    m_scrollProblems = new QScrollArea(content);
    m_scrollProblems->setObjectName(QStringLiteral("scrollImportProblems"));
    m_scrollProblems->setFrameShape(QFrame::NoFrame);
    m_scrollProblems->setWidgetResizable(true);
    m_scrollProblems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_labelProblems = new QLabel;
    m_labelProblems->setObjectName(QStringLiteral("labelImportProblems"));
    m_labelProblems->setWordWrap(true);
    m_labelProblems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelProblems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labelProblems->setStyleSheet(QStringLiteral("color: rgb(190, 40, 40);"));
    m_scrollProblems->setWidget(m_labelProblems);
    // On the window's own background, as the line was before it could scroll.
    m_scrollProblems->viewport()->setAutoFillBackground(false);
    m_labelProblems->setAutoFillBackground(false);
    m_scrollProblems->setVisible(false);
    m_labelProblems->setVisible(false);
    column->addWidget(m_scrollProblems);

    m_table = new TableViewExtended(content);
    m_table->setObjectName(QStringLiteral("tableViewImport"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ImportContactsDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setStyleSheet(QStringLiteral("QListView#tableViewImport { background: white; border: 1px solid "
                                          "rgb(213, 213, 214); border-radius: 4px; }"));
    column->addWidget(m_table, 1);
    connect(m_table, &TableViewExtended::rowClicked, this, &ImportContactWindowController::didClickedRow);

    auto *buttons = new QHBoxLayout;
    m_buttonMarkAll = new QMButton(QString(), content);
    m_buttonMarkAll->setObjectName(QStringLiteral("buttonMarkAll"));
    connect(m_buttonMarkAll, &QPushButton::clicked, this, &ImportContactWindowController::clickButtonMarkAll);
    buttons->addWidget(m_buttonMarkAll);
    buttons->addStretch(1);
    m_buttonSave = new QMButton(QMLocalized("Done"), content);
    m_buttonSave->setObjectName(QStringLiteral("buttonSaveImport"));
    connect(m_buttonSave, &QPushButton::clicked, this, &ImportContactWindowController::clickButtonSave);
    buttons->addWidget(m_buttonSave);
    m_buttonCancel = new QMButton(QMLocalized("Cancel"), content);
    m_buttonCancel->setObjectName(QStringLiteral("buttonCancelImport"));
    connect(m_buttonCancel, &QPushButton::clicked, this, &ImportContactWindowController::cancelReading);
    buttons->addWidget(m_buttonCancel);
    column->addLayout(buttons);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("progressImport"));
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);
    column->addWidget(m_progress);

    m_phoneTypes = EntityPhoneType::allTypes();
    m_emailTypes = EntityEmailType::allTypes();
    m_addressTypes = EntityAddressType::allTypes();
    m_urlTypes = EntityURLType::allTypes();
    buttonMarkSetTitle();
    startReading();

    // Closing the main window closes this one too.
    if (QWidget *main = ToolBarWindows::mainWindow())
        main->installEventFilter(this);
}

ImportContactWindowController::~ImportContactWindowController()
{
    if (m_thread) {
        // Stops at its next piece of the file.
        m_reading->cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool ImportContactWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == ToolBarWindows::mainWindow() && event->isAccepted())
        QTimer::singleShot(0, this, &QWidget::close);
    return GeneralWindow::eventFilter(watched, event);
}

void ImportContactWindowController::startReading()
{
    QSet<QString> stored, withoutPhoto;
    for (EntityContacts *c : EntityContacts::contacts()) {
        const QString name = fullNameWith(c->firstName(), c->lastName());
        if (name.isEmpty())
            continue;
        stored.insert(name);
        if (c->photoName().isEmpty())
            withoutPhoto.insert(name);
    }
    m_reading = std::make_shared<Reading>();
    m_thread = QThread::create([reading = m_reading, root = m_root, stored = std::move(stored),
                                withoutPhoto = std::move(withoutPhoto), order = StoreHooks::displayOrder()] {
        reading->read(root, stored, withoutPhoto, order);
        // Off the window's thread: this takes a while over a large heap.
        giveBackFreedMemory();
    });
    connect(m_thread, &QThread::finished, this, &ImportContactWindowController::takeListing);
    // The bar shows how much of the files is read; until it is, nothing
    // can be marked.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_buttonSave->setVisible(false);
    m_buttonMarkAll->setEnabled(false);
    m_search->setEnabled(false);
    buttonMarkSetTitle();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(50);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        const qint64 total = m_reading->total;
        if (total > 0)
            m_progress->setValue(int(m_reading->done * 1000 / total));
    });
    m_progressTimer->start();
    m_thread->start();
}

void ImportContactWindowController::cancelReading()
{
    if (m_reading)
        m_reading->cancel = true;
    close();
}

void ImportContactWindowController::takeListing()
{
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    m_progressTimer->stop();
    Reading &r = *m_reading;
    if (!r.complete)
        return;
    m_files = std::move(r.files);
    m_problems = std::move(r.problems);
    m_cardsFound = r.cardsFound;
    m_groupCards = r.groupCards;
    m_withoutName = r.withoutName;
    m_model->setGroupedEntries(std::move(r.entries), std::move(r.present), std::move(r.rows),
                               std::move(r.shownRows));
    m_reading.reset();
    m_progress->setVisible(false);
    m_buttonCancel->setVisible(false);
    m_buttonSave->setVisible(true);
    m_buttonMarkAll->setEnabled(true);
    m_search->setEnabled(true);
    buttonMarkSetTitle();
    showProblems();
    emit listed();
}

void ImportContactWindowController::showProblems()
{
    const QString problems = problemsText();
    m_labelProblems->setText(problems);
    const int lines = int(problems.count(QLatin1Char('\n'))) + 1;
    m_scrollProblems->setFixedHeight(m_labelProblems->fontMetrics().lineSpacing() * std::min(lines + 1, 6));
    m_scrollProblems->setVisible(!problems.isEmpty());
    m_labelProblems->setVisible(!problems.isEmpty());
}

QString ImportContactWindowController::problemsText() const
{
    const int listed = countContacts();
    if (m_problems.isEmpty() && m_withoutName == 0 && m_groupCards == 0 && listed == m_cardsFound)
        return {};
    const QLocale locale;
    QStringList lines;
    if (m_cardsFound == 0)
        lines << QMLocalized("No contact card was found.");
    else if (listed == m_cardsFound)
        lines << (m_cardsFound == 1
                      ? QMLocalized("The one card found is listed.")
                      : QMLocalized("All %1 cards found are listed.").arg(locale.toString(m_cardsFound)));
    else
        lines << (m_cardsFound == 1
                      ? QMLocalized("%1 of 1 card found is listed.").arg(locale.toString(listed))
                      : QMLocalized("%1 of %2 cards found are listed.")
                            .arg(locale.toString(listed), locale.toString(m_cardsFound)));
    if (m_withoutName == 1)
        lines << QMLocalized("1 card has no first or last name and is not listed.");
    else if (m_withoutName > 1)
        lines << QMLocalized("%1 cards have no first or last name and are not listed.")
                     .arg(locale.toString(m_withoutName));
    if (m_groupCards == 1)
        lines << QMLocalized("1 card is a group, not a person, and is not listed.");
    else if (m_groupCards > 1)
        lines << QMLocalized("%1 cards are groups, not people, and are not listed.")
                     .arg(locale.toString(m_groupCards));
    // A damaged file can give a line per card: a few dozen are shown, the
    // rest counted.
    lines << m_problems.mid(0, kShownProblems);
    if (m_problems.size() > kShownProblems)
        lines << QMLocalized("and %1 more").arg(locale.toString(m_problems.size() - kShownProblems));
    return lines.join(QLatin1Char('\n'));
}

void ImportContactWindowController::buttonMarkSetTitle()
{
    m_buttonMarkAll->setText(m_markAllActive ? QMLocalized("Mark all") : QMLocalized("Unmark all"));
    if (auto *button = qobject_cast<QMButton *>(m_buttonMarkAll))
        button->setTitleColor(m_buttonMarkAll->isEnabled() ? QMColor::standartTextColor()
                                                           : QColor(176, 181, 192));
    m_buttonMarkAll->adjustSize();
    // Locked while every contact is marked.
    m_search->setReadOnly(!m_markAllActive);
}

void ImportContactWindowController::didClickedRow(int row)
{
    const int entry = m_model->entryAt(row);
    if (!m_model->toggle(entry))
        return;
    m_markAllActive = m_model->marked().size() + m_model->present().size() != m_model->entries().size();
    buttonMarkSetTitle();
}

void ImportContactWindowController::clickButtonMarkAll()
{
    if (!m_search->text().isEmpty())
        return;
    if (m_markAllActive) {
        QSet<int> marked = m_model->marked();
        for (const ImportContactsModel::Row &row : m_model->rows())
            if (const int *entry = std::get_if<int>(&row); entry && !m_model->present().contains(*entry))
                marked.insert(*entry);
        m_model->setMarked(marked);
    } else {
        m_model->setMarked({});
    }
    m_markAllActive = !m_markAllActive;
    buttonMarkSetTitle();
}

void ImportContactWindowController::controlTextDidChange(const QString &text)
{
    m_buttonMarkAll->setEnabled(text.isEmpty());
    m_model->filter(text);
    buttonMarkSetTitle();
}

void ImportContactWindowController::clickButtonSave()
{
    if (m_saving)
        return;
    m_saving = true;
    QTimer::singleShot(10, this, &ImportContactWindowController::finishSave);
}

QString ImportContactWindowController::storedPhotoName(const QByteArray &data)
{
    if (!m_index)
        return FileManager::existPhotoData(data);
    if (!m_index->photos) {
        m_index->photos.emplace();
        if (const auto files = FileManager::listFileDevice())
            for (const QString &path : *files) {
                const QFileInfo fi(path);
                if (fi.isFile())
                    (*m_index->photos)[fi.size()].append({fi.fileName(), QByteArray()});
            }
    }
    const auto it = m_index->photos->find(data.size());
    if (it == m_index->photos->end())
        return {};
    const QByteArray digest = digestOf(data);
    const QString folder = IcloudManager::imageUrl() + QLatin1Char('/');
    for (ImportIndex::Photo &photo : *it) {
        if (photo.digest.isEmpty()) {
            QFile f(folder + photo.name);
            photo.digest = f.open(QIODevice::ReadOnly) ? digestOf(f.readAll()) : QByteArray("-");
        }
        if (photo.digest == digest)
            return photo.name;
    }
    return {};
}

void ImportContactWindowController::finishSave()
{
    try {
        startImport();
    } catch (const std::bad_alloc &) {
        stopOutOfMemory();
    }
}

void ImportContactWindowController::startImport()
{
    Log::trace(QStringLiteral("Start Import"));
    m_imported = 0;
    m_outOfMemory = false;
    m_run = std::make_unique<ImportRun>();
    ImportRun &run = *m_run;
    m_added = &run.added;
    const std::vector<ImportContactsModel::Entry> &entries = m_model->entries();
    run.marked.reserve(size_t(m_model->marked().size()));
    for (int entry : m_model->marked())
        if (!m_model->present().contains(entry)) {
            const ImportContactsModel::Entry &e = entries[size_t(entry)];
            run.marked.push_back({{e.file, e.card}, entry, false});
        }
    std::sort(run.marked.begin(), run.marked.end(),
              [](const ImportRun::Marked &a, const ImportRun::Marked &b) { return a.place < b.place; });
    std::vector<std::pair<int, int>> places;
    places.reserve(run.marked.size());
    for (const ImportRun::Marked &m : run.marked)
        places.push_back(m.place);
    run.unread = int(run.marked.size());
    run.total = run.unread;
    run.large = size_t(run.total) > kQuietImport;
    // Some two dozen letters a name.
    run.added.reserve(size_t(run.total), qsizetype(run.total) * 24);
    run.cards = std::make_unique<ContactCardFeed>(m_files, places, kImportPiece, kImportPiecesAhead);
    // A large address book: the names are looked up in a set made once,
    // not by a pass over every contact per card, and a bar shows how far
    // the import has come.
    m_index = std::make_unique<ImportIndex>();
    const std::vector<EntityContacts *> stored = EntityContacts::contacts();
    m_index->names.reserve(qsizetype(stored.size()) + run.total);
    for (EntityContacts *c : stored)
        if (!c->isNull(EntityContacts::Attr::firstName) && !c->isNull(EntityContacts::Attr::lastName))
            m_index->names.insert({c->firstName(), c->lastName()});
    m_progress->setRange(0, std::max(1, run.total));
    m_progress->setValue(0);
    m_progress->setVisible(run.large);
    // A large import is not taken back by Edit > Undo: it is made and saved
    // in many turns of the event loop, of which Undo would take back only
    // the last, and as one step it would hold every field of every card. A
    // small one is made in one turn at its end, one step of its own.
    if (run.large) {
        if (const ObjectStore *store = StoreStacks::managedObjectContext())
            run.othersPending = store->hasChanges();
        run.notUndoable.emplace(StoreStacks::managedObjectContext());
        // A company gains contacts in part after part: its search rows (all
        // its contacts' names) are written once at the end, not anew at
        // every part's save.
        run.rowsHeld.emplace(StoreStacks::managedObjectContext());
        run.rowsInFileOnly.emplace(StoreStacks::managedObjectContext(), EntitySearchIndex::EntityIndex);
        run.smallPageCache.emplace(StoreStacks::managedObjectContext(), kImportPageCacheKib);
    }
    m_buttonSave->setEnabled(false);
    m_buttonMarkAll->setEnabled(false);
    QTimer::singleShot(0, this, &ImportContactWindowController::importStep);
}

void ImportContactWindowController::importStep()
{
    try {
        importSteps();
    } catch (const std::bad_alloc &) {
        stopOutOfMemory();
    }
}

void ImportContactWindowController::stopOutOfMemory()
{
    Log::line(QStringLiteral("import: out of memory after %@ contacts"), QString::number(m_imported));
    m_outOfMemory = true;
    try {
        if (m_run) {
            m_run->stopped = true;
            m_run->forgetUnread();
            m_run->held.clear();
            endImport(); // tells
            return;
        }
    } catch (const std::bad_alloc &) {
        // Saved as far as the store could; told below all the same.
    }
    m_added = nullptr;
    m_run.reset();
    m_index.reset();
    close();
    tellOutOfMemory();
}

void ImportContactWindowController::tellOutOfMemory()
{
    // Told, with what it leaves: no contact is stored half made.
    const int imported = m_imported;
    QTimer::singleShot(0, qApp, [imported] {
        Alert::run(QMLocalized("The import stopped"),
                   QMLocalized("Quillmate ran out of memory while importing the contacts (%1). The %2 "
                               "contacts imported before are stored whole; the others were not imported.")
                       .arg(QString::fromLocal8Bit(std::strerror(ENOMEM)), QLocale().toString(imported)),
                   {QMLocalized("OK")});
    });
}

QString ImportContactWindowController::withoutPhotosText(int withoutPhoto)
{
    if (withoutPhoto <= 0)
        return {};
    return withoutPhoto == 1
               ? QMLocalized("1 contact was stored without its photo, as the photo could not be written; "
                             "importing it again once there is room adds the photo.")
               : QMLocalized("%1 contacts were stored without their photos, as the photos could not be "
                             "written; importing them again once there is room adds the photos.")
                     .arg(QLocale().toString(withoutPhoto));
}

void ImportContactWindowController::tellSaveStopped(int notImported, int withoutPhoto)
{
    // The store told why its save failed; this says what the import left.
    Log::line(QStringLiteral("import: a save failed, %@ marked contacts not imported, %@ without photo"),
              QString::number(notImported), QString::number(withoutPhoto));
    QTimer::singleShot(0, qApp, [notImported, withoutPhoto] {
        QString text =
            notImported == 1
                ? QMLocalized("1 marked contact was not imported, as the changes could not be saved. "
                              "The contacts imported before are kept; import it again once the "
                              "changes can be saved.")
                : QMLocalized("%1 marked contacts were not imported, as the changes could not be "
                              "saved. The contacts imported before are kept; import them again once "
                              "the changes can be saved.")
                      .arg(QLocale().toString(notImported));
        if (withoutPhoto > 0)
            text += QLatin1Char(' ') + withoutPhotosText(withoutPhoto);
        Alert::run(QMLocalized("The import stopped"), text, {QMLocalized("OK")});
    });
}

void ImportContactWindowController::importSteps()
{
    if (!m_run)
        return;
    ImportRun &run = *m_run;
    const bool saveNow = run.large && run.unsaved > 0 && (run.unsaved >= run.perSave || run.cards->atEnd());
    QElapsedTimer step;
    step.start();
    // The marked cards read again in full: each made at once in a large
    // import, held for the end in a small one.
    while (!saveNow && !run.cards->atEnd() && step.elapsed() < kStepMs &&
           (!run.large || run.unsaved < run.perSave)) {
        QList<SystemContact> piece = run.cards->take(int(kStepMs - step.elapsed()));
        for (SystemContact &c : piece) {
            ImportRun::Marked *at = run.unreadAt({c.file, c.card});
            // Another person at the place (the file changed since it was
            // listed) is not imported for the one marked.
            if (!at || !isNameInOrder(m_model->entries()[size_t(at->entry)].title, StoreHooks::displayOrder(),
                                      c.givenName, c.familyName))
                continue;
            at->taken = true;
            --run.unread;
            ++run.done;
            if (run.large) {
                importContactToDataBase(c);
                ++run.unsaved;
            } else {
                run.held.push_back(std::move(c));
            }
        }
        run.cards->giveBack(std::move(piece));
    }
    // Every contact of a large import is made: sorted for the lists while
    // the last parts are saved.
    if (run.large && !run.stopped && run.cards->atEnd())
        run.startSorting();
    if (saveNow) {
        // Saved in parts, each in a step of its own: one save of a whole
        // large import (with its search rows) would hold the window for
        // seconds. A part does not wait for the disk on the window's thread
        // (the store's own thread syncs it): the window ends once they are
        // all on the disk; until then a crash of the app loses none of
        // them, only a power cut might, and the book is still there to
        // import again. Changes of the user's pending before the import
        // began are saved as any save of theirs.
        QElapsedTimer save;
        save.start();
        const int count = std::exchange(run.unsaved, 0);
        const StoreError err = DBWorker::saveContext(DBWorker::FailureNotice::Tell,
                                                     run.othersPending ? ObjectStore::Durability::Now
                                                                       : ObjectStore::Durability::Soon);
        if (err.code == StoreError::Postponed) {
            // The store's log is being started over: the same contacts are
            // saved a moment later, nothing more made meanwhile.
            run.unsaved = count;
            QTimer::singleShot(kPostponedSaveMs, this, &ImportContactWindowController::importStep);
            return;
        }
        if (err.failed()) {
            // Told by the store; what is made stays pending, nothing more is made.
            run.stopped = true;
            run.saveFailed = true;
        } else {
            run.othersPending = false;
            // At most twice the last part: one quick save (the machine idle
            // a moment) does not make the next part a long pause.
            const qint64 ms = std::max<qint64>(1, save.elapsed());
            run.perSave =
                std::clamp(int(std::min<qint64>(count * kSaveMs / ms, 2 * qint64(count))), 50, 5000);
        }
    }
    m_progress->setValue(run.done);
    // A part's save is a step of its own, whatever follows it.
    if (!run.stopped && (saveNow || !run.cards->atEnd() || (run.large && run.unsaved > 0))) {
        QTimer::singleShot(0, this, &ImportContactWindowController::importStep);
        return;
    }
    if (!run.stopped && run.rowsHeld) {
        // The held search rows are made in a step of their own, saved in
        // the next one.
        run.rowsHeld.reset();
        QTimer::singleShot(0, this, &ImportContactWindowController::importStep);
        return;
    }
    if (!run.stopped && run.large && !run.lastSaved) {
        // The last save in a step of its own, which does not wait for the
        // disk either: the store's own thread syncs it while the window's
        // events go on. The window ends once it is synced; the end's save
        // tells a sync that failed.
        const StoreError err =
            DBWorker::saveContext(DBWorker::FailureNotice::Tell, ObjectStore::Durability::Soon);
        if (err.code == StoreError::Postponed) {
            QTimer::singleShot(kPostponedSaveMs, this, &ImportContactWindowController::importStep);
            return;
        }
        run.lastSaved = true;
        QTimer::singleShot(0, this, &ImportContactWindowController::importStep);
        return;
    }
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!run.stopped &&
        ((run.sorting && !run.sorting->isFinished()) || (run.large && store && !store->logSynced()))) {
        // The contacts' sort for the lists or the disk's sync is not over:
        // looked at again in a moment, the window's events let in meanwhile.
        QTimer::singleShot(kLookAgainMs, this, &ImportContactWindowController::importStep);
        return;
    }
    endImport();
}

void ImportContactWindowController::endImport()
{
    std::unique_ptr<ImportRun> run = std::move(m_run);
    // Nothing more joins the sorted contacts.
    run->waitForSorting();
    if (run->sorting)
        m_added = nullptr;
    try {
        for (const SystemContact &c : run->held)
            importContactToDataBase(c);
    } catch (const std::bad_alloc &) {
        // The contacts made before are whole: they are saved below.
        m_outOfMemory = true;
        run->stopped = true;
        Log::line(QStringLiteral("import: out of memory after %@ contacts"), QString::number(m_imported));
    }
    run->held.clear();
    m_index.reset();
    run->rowsHeld.reset();
    DBWorker::saveContextAndGoOn();
    // Its contacts stored: the photos it wrote are theirs.
    if (ObjectStore *saved = StoreStacks::managedObjectContext(); saved && !saved->hasChanges())
        ImportedPhotos::forget();
    // Rows still pending (a failed save) become records, saved as any.
    run->rowsInFileOnly.reset();
    run->smallPageCache.reset();
    run->notUndoable.reset();
    Log::trace(QStringLiteral("End Import"));
    m_added = nullptr;
    // The contacts made, sorted, for the People list to merge in; a stopped
    // import leaves the list to sort them all.
    if (!run->stopped && !run->sorting && run->added.size() <= kQuietImport)
        run->added.sort();
    NotificationCenter::defaultCenter().post(
        QStringLiteral("CoreDataAddNewContact"),
        run->stopped || !run->added.sorted() ? QVariant()
                                             : QVariant::fromValue<const ContactOrder::Keys *>(&run->added));
    const int unread = run->stopped ? 0 : run->unread;
    const int notImported = run->saveFailed ? run->unread : 0;
    const int withoutPhoto = std::exchange(m_photosNotWritten, 0);
    close();
    if (m_outOfMemory) {
        tellOutOfMemory();
        return;
    }
    if (notImported > 0) {
        tellSaveStopped(notImported, withoutPhoto);
        return;
    }
    if (withoutPhoto > 0) {
        Log::line(QStringLiteral("import: %@ contacts stored without photo"), QString::number(withoutPhoto));
        QTimer::singleShot(0, qApp, [withoutPhoto] {
            Alert::run(QMLocalized("Not every photo was imported"), withoutPhotosText(withoutPhoto),
                       {QMLocalized("OK")});
        });
    }
    if (unread > 0) {
        // No marked person goes missing without a word.
        Log::line(QStringLiteral("import: %@ marked contacts were not found again"), QString::number(unread));
        QTimer::singleShot(0, qApp, [unread] {
            Alert::run(QMLocalized("Not every contact was imported"),
                       unread == 1
                           ? QMLocalized("1 marked contact was not found again: the address book changed "
                                         "after it was listed. Open the import again to list it anew.")
                           : QMLocalized("%1 marked contacts were not found again: the address book changed "
                                         "after they were listed. Open the import again to list them anew.")
                                 .arg(QLocale().toString(unread)),
                       {QMLocalized("OK")});
        });
    }
}

void ImportContactWindowController::closeEvent(QCloseEvent *event)
{
    // Closed while importing: what is made so far is saved and shown.
    if (m_run) {
        m_run->stopped = true;
        m_run->forgetUnread();
        m_run->held.clear();
        endImport();
    }
    GeneralWindow::closeEvent(event);
}

void ImportContactWindowController::importContactToDataBase(const SystemContact &contact)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return;
    // Memory running out half-way takes back what this contact made: no
    // contact is saved without some of its fields.
    // One list for every contact: its room kept from one to the next.
    std::vector<Record *> &made = m_made;
    made.clear();
    try {
        // Room for every record it may make, so that noting one never fails.
        made.reserve(2 + size_t(contact.phoneNumbers.size() + contact.emailAddresses.size() +
                                contact.postalAddresses.size() + contact.urlAddresses.size()));
        if (importContact(*store, contact, made))
            ++m_imported;
    } catch (const std::bad_alloc &) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (!(*it)->isDeleted())
                store->deleteRecord(*it);
        throw;
    }
}

std::optional<QString> ImportContactWindowController::storePhoto(const SystemContact &contact,
                                                                 const QString &first, const QString &last)
{
    QString name = storedPhotoName(contact.imageData);
    if (name.isEmpty())
        name = Clock::now().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss:zzz")) + QStringLiteral(".png");
    // The name the file is stored under: a name in use by other bytes gets
    // a suffix, so no photo is overwritten; a refused write (a full disk)
    // leaves the contact without photo, counted and told at the end.
    // Noted before it is written: an import killed before its contacts are
    // stored leaves no photo file behind at the next launch.
    const bool userStore = StoreStacks::managedObjectContext() == StoreStacks::openUserStore();
    const QString folder = IcloudManager::imageUrl();
    if (userStore)
        ImportedPhotos::note(folder, name);
    QString error;
    const auto stored = IcloudManager::saveImageWithData(contact.imageData, name, &error);
    if (stored && *stored != name && userStore)
        ImportedPhotos::note(folder, *stored);
    if (!stored) {
        ++m_photosNotWritten;
        Log::line(QStringLiteral("import: the photo of %@ was not written: %@"), fullNameWith(first, last),
                  error);
        return std::nullopt;
    }
    if (m_index && m_index->photos) {
        auto &sameSize = (*m_index->photos)[contact.imageData.size()];
        const bool known = std::any_of(sameSize.begin(), sameSize.end(),
                                       [&](const ImportIndex::Photo &p) { return p.name == *stored; });
        if (!known)
            sameSize.append({*stored, digestOf(contact.imageData)});
    }
    return stored;
}

bool ImportContactWindowController::importContact(ObjectStore &storeRef, const SystemContact &contact,
                                                  std::vector<Record *> &made)
{
    ObjectStore *store = &storeRef;
    // Each record is noted before anything more may run out of memory.
    const auto note = [&made](Record *r) {
        made.push_back(r);
        return r;
    };
    const QString first = orEmpty(contact.givenName);
    const QString last = orEmpty(contact.familyName);
    if (m_index ? m_index->names.contains({first, last})
                : EntityContacts::firstName(first, last) != nullptr) {
        // Present already: only a photo it lacks is added (one an earlier
        // import could not write).
        if (!contact.imageData.isEmpty())
            if (EntityContacts *known = EntityContacts::firstName(first, last);
                known && known->photoName().isEmpty())
                if (const auto stored = storePhoto(contact, first, last))
                    known->setPhotoName(*stored);
        return false;
    }

    EntityCompany *company = nullptr;
    if (!contact.organizationName.isEmpty()) {
        company = EntityCompany::name(contact.organizationName);
        if (!company) {
            company = static_cast<EntityCompany *>(note(store->create<EntityCompany>()));
            company->setTitle(contact.organizationName);
        }
    }
    auto *record = static_cast<EntityContacts *>(note(store->create<EntityContacts>()));
    record->setFirstName(first);
    record->setLastName(last);
    if (m_index && !record->isNull(EntityContacts::Attr::firstName) &&
        !record->isNull(EntityContacts::Attr::lastName))
        m_index->names.insert({first, last});
    if (contact.birthday.isValid())
        record->setBirthday(QDateTime(contact.birthday, QTime(0, 0)));
    record->setCompany(company);
    for (const LabeledValue &phone : contact.phoneNumbers) {
        const QString number = phone.value.trimmed();
        if (number.isEmpty())
            continue;
        auto *p = static_cast<EntityPhone *>(note(store->create<EntityPhone>()));
        p->setNumber(number);
        p->setType(phoneTypeWith(phone.label, m_phoneTypes));
        record->addPhoneObject(p);
    }
    for (const LabeledValue &mail : contact.emailAddresses) {
        if (mail.value.isEmpty())
            continue;
        auto *e = static_cast<EntityEmail *>(note(store->create<EntityEmail>()));
        e->setMail(mail.value);
        e->setType(emailTypeWith(mail.label, m_emailTypes));
        record->addEmailObject(e);
    }
    for (const PostalAddress &a : contact.postalAddresses) {
        if (a.street.isEmpty() && a.city.isEmpty() && a.state.isEmpty() && a.country.isEmpty() &&
            a.postalCode.isEmpty())
            continue;
        auto *address = static_cast<EntityAddress *>(note(store->create<EntityAddress>()));
        address->setCountry(orEmpty(a.country));
        address->setState(orEmpty(a.state));
        address->setCity(orEmpty(a.city));
        address->setStreet1(orEmpty(a.street));
        address->setZip(orEmpty(a.postalCode));
        address->setAddressType(addressTypeWith(a.label, m_addressTypes));
        record->addAddressObject(address);
    }
    for (const LabeledValue &url : contact.urlAddresses) {
        if (url.value.isEmpty())
            continue;
        auto *u = static_cast<EntityURL *>(note(store->create<EntityURL>()));
        u->setUrl(url.value);
        u->setType(urlsTypeWith(url.label, m_urlTypes));
        record->addUrlObject(u);
    }
    if (!contact.imageData.isEmpty())
        if (const auto stored = storePhoto(contact, first, last))
            record->setPhotoName(*stored);
    if (m_added)
        m_added->add(record, first, last);
    return true;
}
