/*
 * Lists the .vcf files of a folder and its direct sub-folders, then streams them one by one
 * through a VCardFileReader. read() hands contacts to a callback while groups, problems and counts
 * gather in the members. The getters go through load(), which runs read() once with m_contacts as
 * the target. After a direct call of read() they do not read again, so contacts() is then empty:
 * the callback had them.
 */
#include "platform/contacts/ContactStore.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/contacts/ContactsAccess.h"
#include "platform/contacts/VCardFileReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QSet>

namespace
{
// Read in pieces of this size: memory stays at one piece and the cards, and
// progress is told (and a stop heard) after each.
constexpr qint64 kChunk = 1024 * 1024;
} // namespace

ContactStore::ContactStore(const QString &root)
    : m_root(root.isEmpty() ? ContactsAccess::contactsFolder() : root)
{
}

QList<SystemContact> ContactStore::contacts() const
{
    load();
    return m_contacts;
}

QList<SystemContact> ContactStore::takeContacts()
{
    load();
    // m_loaded stays true, so a later contacts() gives an empty list and does not read the files
    // again.
    return std::exchange(m_contacts, {});
}

QList<SystemContactGroup> ContactStore::groups() const
{
    load();
    return m_groups;
}

QStringList ContactStore::problems() const
{
    load();
    return m_problems;
}

int ContactStore::cardsFound() const
{
    load();
    return m_cardsFound;
}

int ContactStore::groupCards() const
{
    load();
    return m_groupCards;
}

void ContactStore::load() const
{
    if (m_loaded)
        return;
    auto *self = const_cast<ContactStore *>(this);
    self->read(VCardReader::Detail::Full, [self](SystemContact &&c) { self->m_contacts << std::move(c); });
}

bool ContactStore::read(VCardReader::Detail detail, const std::function<void(SystemContact &&)> &take,
                        const Progress &progress)
{
    // Set before anything is read: a missing folder or a stopped reading counts as loaded too, and
    // load() does not try again.
    m_loaded = true;
    const QDir root(m_root);
    // No folder to read means no contacts, not a stop, hence true and no problem told.
    if (!root.exists() || !QFileInfo(m_root).isReadable())
        return true;
    // The root folder, then each sub-folder: the containers.
    QStringList folders{m_root};
    // One level only; the root's files come first, then the sub-folders by name. This order
    // decides which of two cards with the same UID is kept.
    for (const QString &sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name))
        folders << root.filePath(sub);
    QList<QFileInfo> files;
    qint64 total = 0;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &info :
             dir.entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files, QDir::Name)) {
            if (info.fileName().startsWith(QLatin1Char('.')))
                continue;
            files << info;
            // A file too large stays in the list so the loop below can tell of it, but is not in
            // the total: files of 600 MiB and 10 MiB give a total of 10 MiB.
            if (info.size() <= MaxFileSize)
                total += info.size();
        }
    }
    qint64 done = 0;
    for (const QFileInfo &info : std::as_const(files)) {
        if (info.size() > MaxFileSize) {
            Log::line(QStringLiteral("contacts: %@ is larger than 512 MiB and is skipped"), info.filePath());
            m_problems << QMLocalized("“%1” is too large to read.").arg(info.fileName());
            continue;
        }
        // Added before the reading, as the index goes into each contact's file. A file that then
        // fails to open keeps its index; one skipped for its size gets none.
        m_files << info.filePath();
        if (!readFile(int(m_files.size() - 1), info.filePath(), info.fileName(), detail, take, progress, done,
                      total))
            return false;
    }
    return true;
}

// False only when progress asks to stop. A file that fails returns true after its problem is
// noted, so the files after it are still read.
bool ContactStore::readFile(int file, const QString &path, const QString &fileName,
                            VCardReader::Detail detail, const std::function<void(SystemContact &&)> &take,
                            const Progress &progress, qint64 &done, qint64 total)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("contacts: %@ could not be read: %@"), path, f.errorString());
        m_problems << QMLocalized("“%1” could not be read.").arg(fileName);
        return true;
    }
    VCardFileReader reader(path, detail, file);
    const auto hand = [&](QList<SystemContact> contacts) {
        for (SystemContact &c : contacts) {
            // m_seen spans all files of the store: the first card with a UID wins, and later ones
            // are neither handed on nor counted.
            if (m_seen.contains(c.identifier))
                continue;
            // Must come before take(), which may move the identifier out of c.
            m_seen.insert(c.identifier);
            ++m_cardsFound;
            take(std::move(c));
        }
    };
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const qint64 n = f.read(chunk.data(), kChunk);
        if (n < 0) {
            Log::line(QStringLiteral("contacts: %@ could not be read: %@"), path, f.errorString());
            m_problems << QMLocalized("“%1” could not be read.").arg(fileName);
            // Contacts already handed over stay with the caller; only the rest of this file is
            // given up.
            return true;
        }
        if (n == 0)
            break;
        size += n;
        if (size > MaxFileSize) {
            // Grown since it was listed.
            m_problems << QMLocalized("“%1” is too large to read.").arg(fileName);
            return true;
        }
        reader.addData(QByteArrayView(chunk.constData(), n));
        // The reader parses ahead in larger pieces, so these contacts may stem from earlier
        // chunks, and there may be none yet.
        hand(reader.takeContacts());
        done += n;
        // done runs on across the files and can pass the total when one has grown since it was
        // listed, hence the min. On a stop, the reader's destructor drops the pieces not begun and
        // waits for those under way.
        if (progress && !progress(std::min(done, total), total))
            return false;
    }
    VCardReader::Result read = reader.finish();
    // finish() reads what is still pending, so the last contacts, or all of a small file's, arrive
    // here.
    hand(std::move(read.contacts));
    const QLocale locale;
    if (read.cards == 0) {
        Log::line(QStringLiteral("contacts: %@ holds no card"), path);
        m_problems << QMLocalized("“%1” holds no contact card.").arg(fileName);
    }
    // Cards read from a damaged file as cards of their own: told with
    // their count, one sentence per kind of damage.
    const auto tell = [&](int count, const char *logWhat, const char *one, const char *many) {
        if (count == 0)
            return;
        Log::line(QStringLiteral("contacts: %@ has %@ cards %@"), path, QString::number(count),
                  QString::fromLatin1(logWhat));
        // Only the plural text has a %2 for the count; the singular takes just the file name.
        m_problems << (count == 1 ? QMLocalized(one).arg(fileName)
                                  : QMLocalized(many).arg(fileName, locale.toString(count)));
    };
    tell(
        read.gluedCards, "begun on the line of an END:VCARD",
        "“%1”: a card begins on the line of the END:VCARD before it; both were read as cards of their own.",
        "“%1”: %2 cards begin on the line of the END:VCARD before them; each was read as a card of its own.");
    tell(read.nestedCards, "begun inside another card",
         "“%1”: a card begins inside another card; both were read as cards of their own.",
         "“%1”: %2 cards begin inside other cards; each was read as a card of its own.");
    for (const VCardReader::CutCard &cut : read.cutCards) {
        Log::line(QStringLiteral("contacts: card %@ of %@ has no END:VCARD and is left out"),
                  QString::number(cut.number), path);
        // Names and number go into one arg() call, which fills all places at once: a file called
        // “a%2.vcf” keeps its %2.
        m_problems << (cut.name.isEmpty()
                           ? QMLocalized("“%1”: card %2 is cut short (it has no END:VCARD) and was left out.")
                                 .arg(fileName, QString::number(cut.number))
                           : QMLocalized(
                                 "“%1”: card %2 (“%3”) is cut short (it has no END:VCARD) and was left out.")
                                 .arg(fileName, QString::number(cut.number), cut.name));
    }
    // hand() has counted the contacts already. Three contact cards, two sharing a UID, with one
    // cut card and two groups make 2 + 1 + 2 = 5.
    m_cardsFound += int(read.cutCards.size() + read.groups.size());
    m_groupCards += int(read.groups.size());
    m_groups << read.groups;
    return true;
}
