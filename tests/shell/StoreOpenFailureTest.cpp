/*
 * Lets one run of the probe make a real store, spoils or blocks that store in one of three ways,
 * then runs the probe again on the same folder and reads the alert, the windows and the exit
 * status it reports. Hashes taken around the second run show whether the file changed. The table
 * at the end supplies the cases and the text each alert must hold.
 */
#include "ProbeRunner.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{
// Runs qm_probe on the folders under root; its state and exit status.
QJsonObject probe(const QString &root, int *exitCode)
{
    return ProbeRunner::lastState({QStringLiteral("--root"), root}, exitCode);
}

QString userStoreIn(const QString &root)
{
    // Takes the first match in whatever subfolder it lies; a root without a store gives an empty
    // string, which the test asserts against.
    QDirIterator it(root, {QStringLiteral("Model0.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

void setUserVersion(const QString &path, int version)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// name picks the branch in the test body and becomes the suffix of the test's name; whatever is
// neither "corrupt" nor "newer" takes the lock.
struct OpenFailureCase {
    const char *name;
    const char *messagePart;
};

class StoreOpenFailureTest : public ::testing::TestWithParam<OpenFailureCase>
{
};
} // namespace

// The app refuses a store it cannot open: it shows why, ends with a non-zero
// status before anything else runs, and the file keeps every byte.
TEST_P(StoreOpenFailureTest, TheAppSaysWhyEndsAndLeavesTheFileAsItWas)
{
    const OpenFailureCase c = GetParam();
    QTemporaryDir root;
    int code = -1;
    probe(root.path(), &code); // a first run makes the store
    ASSERT_EQ(code, 0);
    const QString path = userStoreIn(root.path());
    ASSERT_FALSE(path.isEmpty());

    // Declared outside the branches so that a lock once taken lasts through the second run; in the
    // other two cases it is never taken.
    QLockFile lock(path + QStringLiteral(".lock"));
    const std::string name = c.name;
    if (name == "corrupt") {
        QFile f(path);
        // WriteOnly truncates, so the 16384 bytes replace the whole store, SQLite header included;
        // f closes at the end of the branch, before the hash is read.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16384, 'x'));
    } else if (name == "newer") {
        setUserVersion(path, 999);
    } else {
        ASSERT_TRUE(lock.tryLock(0)); // another process holds the store
    }
    const QByteArray before = sha256(path);
    // SQLite can add a -wal file beside a store without touching the main file, so the hash alone
    // would miss it.
    const bool walBefore = QFile::exists(path + QStringLiteral("-wal"));

    const QJsonObject state = probe(root.path(), &code);
    EXPECT_EQ(code, 2);
    const QJsonArray alerts = state.value(QStringLiteral("alerts")).toArray();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0][QStringLiteral("title")].toString(),
              QStringLiteral("Quillmate cannot open its data"));
    EXPECT_TRUE(alerts[0][QStringLiteral("message")].toString().contains(QLatin1String(c.messagePart)))
        << alerts[0][QStringLiteral("message")].toString().toStdString();
    EXPECT_TRUE(state.value(QStringLiteral("windows")).toArray().isEmpty());
    EXPECT_EQ(sha256(path), before);
    EXPECT_EQ(QFile::exists(path + QStringLiteral("-wal")), walBefore);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreOpenFailureTest,
                         ::testing::Values(OpenFailureCase{"corrupt", "is damaged"},
                                           OpenFailureCase{"newer", "newer version"},
                                           OpenFailureCase{"locked", "in use by another"}),
                         [](const auto &info) { return std::string(info.param.name); });
