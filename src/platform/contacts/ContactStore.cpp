#include "platform/contacts/ContactStore.h"

#include "platform/Log.h"
#include "platform/contacts/ContactsAccess.h"
#include "platform/contacts/VCardReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

ContactStore::ContactStore(const QString &root)
    : m_root(root.isEmpty() ? ContactsAccess::contactsFolder() : root)
{
}

QList<SystemContact> ContactStore::contacts() const
{
    load();
    return m_contacts;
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
                Log::line(QStringLiteral("contacts: %@ is larger than 4 MiB and is skipped"),
                          info.filePath());
                m_problems << QStringLiteral("“%1” is too large to read.").arg(info.fileName());
                continue;
            }
            QFile f(info.filePath());
            if (!f.open(QIODevice::ReadOnly)) {
                Log::line(QStringLiteral("contacts: %@ could not be read: %@"), info.filePath(), f.errorString());
                m_problems << QStringLiteral("“%1” could not be read.").arg(info.fileName());
                continue;
            }
            const VCardReader::Result read = VCardReader::read(f.read(MaxFileSize), info.filePath());
            for (const SystemContact &c : read.contacts) {
                if (seen.contains(c.identifier))
                    continue;
                seen.insert(c.identifier);
                m_contacts << c;
            }
            m_groups << read.groups;
        }
    }
}
