/*
 * Tests several small platform services: text lookup, link opening, the clock, delayed calls and
 * the locale used for formatting. Preferred languages, the fixed time and the default locale apply
 * to the whole process, so the tests that set them put them back at the end. The widest test scans
 * the program's sources for the keys they look up and checks that each one shows as readable
 * English.
 */
#include "platform/Localization.h"
#include "platform/Clock.h"
#include "platform/Delayed.h"
#include "platform/FormatLocale.h"
#include "platform/Workspace.h"
#include "support/ReadsAsKey.h"
#include "support/UrlRecorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(Localization, MissingTextsShowTheirKey)
{
    EXPECT_EQ(QMLocalized("Invalid Due Date"), QStringLiteral("Invalid Due Date"));
    EXPECT_EQ(Localization::tableText("RecurrencePicker", "Every day", "xx"), QStringLiteral("Every day"));
    EXPECT_FALSE(Localization::hasTable("NoSuchTable", "en"));
}

TEST(Localization, PreferredLanguagesCanBeSet)
{
    Localization::setPreferredLanguages({"de-CH", "en"});
    EXPECT_EQ(Localization::preferredLanguages().first(), QStringLiteral("de-CH"));
    // An empty list removes the override instead of leaving no languages, as the next check shows.
    Localization::setPreferredLanguages({});
    EXPECT_FALSE(Localization::preferredLanguages().isEmpty());
}

TEST(Workspace, TestsRecordOpenedLinks)
{
    UrlRecorder recorder;
    EXPECT_TRUE(Workspace::openUrl(QUrl(QStringLiteral("tel:123"))));
    // An empty URL is refused and also not recorded, which is why only one link is counted below.
    EXPECT_FALSE(Workspace::openUrl(QUrl()));
    ASSERT_EQ(recorder.opened().size(), 1);
    EXPECT_EQ(recorder.opened().first().scheme(), QStringLiteral("tel"));
}

TEST(Clock, FixedInTestsAndReset)
{
    const QDateTime fixed(QDate(2026, 5, 6), QTime(10, 0));
    Clock::setFixed(fixed);
    EXPECT_EQ(Clock::now(), fixed);
    Clock::reset();
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 2);
}

TEST(Delayed, RunsOnceAndIsDroppedWithItsOwner)
{
    int ran = 0;
    auto owner = std::make_unique<QObject>();
    QObject keeper;
    // The two calls add different amounts, so the sum tells which of them ran: 1 is the keeper
    // alone, while 10 or 11 would mean the call outlived its owner.
    Delayed::perform(owner.get(), 10, [&] { ran += 10; });
    Delayed::performSeconds(&keeper, 0.01, [&] { ran += 1; });
    owner.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran != 0; }, 1000));
    // Waits past both delays, so that a dropped call firing late or a second run would still show
    // in the sum.
    QTest::qWait(30);
    EXPECT_EQ(ran, 1);
}

namespace
{

// Every key the code looks up in the main table: the literals handed to
// QMLocalized and Localization::localized, to the toolbar button's menu and
// title table, and the key tables named k...Keys.
QSet<QString> mainTableKeys()
{
    // Captures the first string literal of a call, with or without QStringLiteral around it, so
    // localized("NewProject") yields NewProject. Escapes are kept as they are written in the
    // source.
    static const QRegularExpression calls(QString::fromUtf8(
        R"re((?:QMLocalized|localized|addMenuItem)\(\s*(?:QStringLiteral\()?"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression table(
        QString::fromUtf8(R"re(\{\s*"((?:[^"\\]|\\.)*)"\s*,\s*(?:true|false)\s*\})re"));
    // Works in two steps: this finds the body of an array up to its first closing brace, then the
    // pattern below takes each string out of it.
    static const QRegularExpression keyArray(QString::fromUtf8(R"re(k\w*Keys\[\]\s*=\s*\{([^}]*)\})re"));
    static const QRegularExpression literal(QString::fromUtf8(R"re("((?:[^"\\]|\\.)*)")re"));
    QSet<QString> keys;
    // Only .cpp files are walked, so a key that appears just in a header isn't checked.
    QDirIterator it(QString::fromUtf8(QM_SOURCE_ROOT), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression *re : {&calls, &table})
            for (const QRegularExpressionMatch &m : re->globalMatch(text))
                keys.insert(m.captured(1));
        for (const QRegularExpressionMatch &m : keyArray.globalMatch(text))
            for (const QRegularExpressionMatch &l : literal.globalMatch(m.captured(1)))
                keys.insert(l.captured(1));
    }
    return keys;
}

} // namespace

TEST(Localization, EveryKeyTheCodeLooksUpShowsInEnglish)
{
    EXPECT_EQ(Localization::localized("NewProject"), "New Project");
    EXPECT_EQ(Localization::localized("New Task"), "New Task") << "an English key is its own text";

    const QSet<QString> keys = mainTableKeys();
    // Without this, a walk that found no files would leave the loop below empty and the test would
    // pass without checking anything.
    ASSERT_GT(keys.size(), 50) << "the walk found the code's keys";
    EXPECT_TRUE(keys.contains("NewProject"));
    for (const QString &key : keys)
        EXPECT_FALSE(readsAsKey(Localization::localized(key))) << key.toStdString() << " shows as a key";
}

TEST(FormatLocale, ACOrPosixLocaleFormatsAsUsEnglish)
{
    const QLocale before;
    const QTime seven(7, 0);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        QLocale chosen;
        QString shortTime;
    } cases[] = {
        {QLocale::c(), us.toString(seven, QLocale::ShortFormat)},
        {de, QStringLiteral("07:00")},
        {us, us.toString(seven, QLocale::ShortFormat)},
    };
    // The expected text comes from Qt itself, so it's checked first; otherwise a wrong expectation
    // could match an equally wrong result.
    ASSERT_TRUE(cases[0].shortTime.startsWith("7:00")) << cases[0].shortTime.toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.name().toStdString());
        // apply() works on the default locale, so that has to be set first. The C locale then
        // formats as US English does, while German keeps its own 07:00.
        QLocale::setDefault(c.chosen);
        FormatLocale::apply();
        EXPECT_EQ(QLocale().toString(seven, QLocale::ShortFormat), c.shortTime) << "never 07:00:00";
    }
    QLocale::setDefault(before);
}
