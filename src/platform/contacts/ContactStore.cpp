#include "platform/contacts/ContactStore.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/contacts/ContactsAccess.h"
#include "platform/contacts/VCardReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

namespace
{
// Read in pieces of this size: memory stays at one piece and the cards.
constexpr qint64 kChunk = 4 * 1024 * 1024;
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

void ContactStore::load() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    const QDir root(m_root);
    if (!root.exists() || !QFileInfo(m_root).isReadable())
        return;
    // The root folder, then each sub-folder: the containers.
    QStringList folders{m_root};
    for (const QString &sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name))
        folders << root.filePath(sub);
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &info :
             dir.entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files, QDir::Name)) {
            if (info.fileName().startsWith(QLatin1Char('.')))
                continue;
            if (info.size() > MaxFileSize) {
                Log::line(QStringLiteral("contacts: %@ is larger than 512 MiB and is skipped"),
                          info.filePath());
                m_problems << QMLocalized("“%1” is too large to read.").arg(info.fileName());
                continue;
            }
            readFile(info.filePath(), info.fileName(), seen);
        }
    }
}

void ContactStore::readFile(const QString &path, const QString &fileName, QSet<QString> &seen) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("contacts: %@ could not be read: %@"), path, f.errorString());
        m_problems << QMLocalized("“%1” could not be read.").arg(fileName);
        return;
    }
    VCardReader reader(path);
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = f.read(chunk.data(), kChunk);
        if (n < 0) {
            Log::line(QStringLiteral("contacts: %@ could not be read: %@"), path, f.errorString());
            m_problems << QMLocalized("“%1” could not be read.").arg(fileName);
            return;
        }
        if (n == 0)
            break;
        total += n;
        if (total > MaxFileSize) {
            // Grown since it was listed.
            m_problems << QMLocalized("“%1” is too large to read.").arg(fileName);
            return;
        }
        reader.addData(QByteArrayView(chunk.constData(), n));
    }
    VCardReader::Result read = reader.finish();
    if (read.cards == 0) {
        Log::line(QStringLiteral("contacts: %@ holds no card"), path);
        m_problems << QMLocalized("“%1” holds no contact card.").arg(fileName);
    }
    for (const VCardReader::CutCard &cut : read.cutCards) {
        Log::line(QStringLiteral("contacts: card %@ of %@ has no END:VCARD and is left out"),
                  QString::number(cut.number), path);
        m_problems << (cut.name.isEmpty()
                           ? QMLocalized("“%1”: card %2 is cut short (it has no END:VCARD) and was left out.")
                                 .arg(fileName, QString::number(cut.number))
                           : QMLocalized(
                                 "“%1”: card %2 (“%3”) is cut short (it has no END:VCARD) and was left out.")
                                 .arg(fileName, QString::number(cut.number), cut.name));
    }
    m_cardsFound += int(read.cutCards.size());
    m_contacts.reserve(m_contacts.size() + read.contacts.size());
    for (SystemContact &c : read.contacts) {
        if (seen.contains(c.identifier))
            continue;
        seen.insert(c.identifier);
        m_contacts << std::move(c);
        ++m_cardsFound;
    }
    m_groups << read.groups;
}
