// Opens mutated store files. The open either loads the store (every record
// then reads back, with its identifier) or reports why not; it never
// crashes, and a file it refuses keeps its bytes, with nothing created
// beside it.
#include "FuzzSupport.h"

#include "platform/objectstore/ObjectStore.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzSetUp();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fuzz.sqlite");
    QDir folder(dir.path());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(input);
    }

    ObjectStore store(StoreSchema::schema());
    const StoreError err = store.open(path);
    if (err.ok()) {
        for (int e = 0; e < store.schema().entityCount(); ++e) {
            for (Record *r : store.records(e)) {
                FUZZ_CHECK(store.recordForIdentifier(r->identifier()) == r, r->identifier());
                for (int a = 0; a < int(r->entity().attributes.size()); ++a)
                    (void)r->value(a);
            }
        }
        store.close();
        return 0;
    }
    FUZZ_CHECK(!err.message.isEmpty(), QStringLiteral("an error without a message"));
    FUZZ_CHECK(!store.isOpen(), err.message);
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == input,
               QStringLiteral("refused file changed: ") + err.message);
    const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
    FUZZ_CHECK(left == QStringList{QStringLiteral("fuzz.sqlite")}, left.join(QLatin1Char(' ')));
    return 0;
}
