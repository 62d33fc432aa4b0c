// Runs the global search with mutated texts over a small store, typed one
// after the other into one search field (so the narrowing of the last hits
// is exercised). Searching never crashes, and every answer equals the one a
// fresh search of the same text gives.
#include "FuzzSupport.h"

#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/SearchQuery.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>

namespace
{
QStringList shown(const std::vector<SearchGroup> &groups)
{
    QStringList out;
    for (const SearchGroup &g : groups) {
        out << g.header;
        for (const SearchHit &h : g.hits)
            out << h.identifier;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzSetUp();
    static QTemporaryDir dir;
    ::setenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")).constData(), 1);
    static QCoreApplication app(*argc, *argv);
    QDir().mkpath(FileManager::appFolderURL());
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        std::abort();
    const QStringList words{QStringLiteral("Résumé review"), QStringLiteral("ÉCOLE straße"),
                            QStringLiteral("call Ångström"), QStringLiteral("a%b_c*d"),
                            QStringLiteral("Ωmega 日本語"), QStringLiteral("")};
    for (int i = 0; i < 60; ++i) {
        const QString text = words.at(i % words.size()) + QStringLiteral(" %1").arg(i);
        switch (i % 5) {
        case 0:
            store->create<EntityTask>()->setTitle(text);
            break;
        case 1:
            store->create<EntityProject>()->setTitle(text);
            break;
        case 2:
            store->create<EntityContacts>()->setFirstName(text);
            break;
        case 3:
            store->create<EntityCompany>()->setTitle(text);
            break;
        default:
            store->create<EntityNote>()->setTitle(text);
            break;
        }
    }
    if (store->save().failed())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SearchQuery field;
    // Each line is the field's text after one more keystroke or edit.
    for (const QString &text : input.split(QLatin1Char('\n')).mid(0, 16)) {
        const QStringList typed = shown(field.run(text));
        SearchQuery fresh;
        FUZZ_CHECK(typed == shown(fresh.run(text)), input);
    }
    return 0;
}
