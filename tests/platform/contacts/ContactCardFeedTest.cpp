#include "platform/contacts/ContactCardFeed.h"
#include "platform/contacts/ContactCardReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
QByteArray card(int file, int i)
{
    const QByteArray n = QByteArray::number(file * 1000 + i);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u" + n + "\r\nN:Family" + n +
           ";Given;;;\r\nTEL;TYPE=CELL:+1 555 " + n + "\r\nEMAIL:p" + n + "@example.org\r\nEND:VCARD\r\n";
}

// A contact as a line: where it was and what it holds.
QString line(const SystemContact &c)
{
    return QStringLiteral("%1#%2 %3 %4 %5 %6")
        .arg(c.file)
        .arg(c.card)
        .arg(c.givenName, c.familyName, c.phoneNumbers.value(0).value, c.emailAddresses.value(0).value);
}

class ContactCardFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Two books, and a path that cannot be read: its cards are not found.
        for (int f = 0; f < 2; ++f) {
            QFile out(dir.filePath(QStringLiteral("book-%1.vcf").arg(f)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            for (int i = 0; i < 300; ++i)
                out.write(card(f, i));
            files << out.fileName();
        }
        files << dir.filePath(QStringLiteral("gone.vcf"));
    }

    QStringList read(ContactCardFeed &feed)
    {
        QStringList out;
        // Each piece given back once used, as an import does.
        while (!feed.atEnd()) {
            QList<SystemContact> piece = feed.take(1000);
            for (const SystemContact &c : piece)
                out << line(c);
            feed.giveBack(std::move(piece));
        }
        return out;
    }

    QTemporaryDir dir;
    QStringList files;
};
} // namespace

// The feed gives the chosen cards that the reader gives, in the same order,
// whether it may read far ahead or only one piece; cards of a missing file
// and numbers past a file's end are not given, as the reader gives none.
TEST_F(ContactCardFeedTest, GivesWhatTheReaderGivesInItsOrder)
{
    std::vector<std::pair<int, int>> chosen;
    for (int i = 300; i >= 1; i -= 7)
        chosen.push_back({1, i}); // given in any order, read in the file's
    for (int i = 1; i <= 300; i += 3)
        chosen.push_back({0, i});
    chosen.push_back({0, 301}); // past the end
    chosen.push_back({2, 1});   // a file that cannot be read
    chosen.push_back({7, 1});   // no such file

    QStringList expected;
    ContactCardReader reader(files, chosen);
    while (!reader.atEnd())
        for (const SystemContact &c : reader.readSome(2048))
            expected << line(c);
    ASSERT_EQ(expected.size(), 100 + 43);
    EXPECT_EQ(expected.first(), line([] {
                  SystemContact c;
                  c.file = 0;
                  c.card = 1;
                  c.givenName = QStringLiteral("Given");
                  c.familyName = QStringLiteral("Family0");
                  c.phoneNumbers = {{QString(), QStringLiteral("+1 555 0")}};
                  c.emailAddresses = {{QString(), QStringLiteral("p0@example.org")}};
                  return c;
              }()));

    for (const int ahead : {1, 2, 64}) {
        SCOPED_TRACE(ahead);
        ContactCardFeed feed(files, chosen, 2048, ahead);
        EXPECT_EQ(read(feed), expected);
        EXPECT_TRUE(feed.take(0).isEmpty());
    }
}

// Nothing chosen: at its end at once. A feed let go before it is read
// stops (it never waits for a taker that is gone).
TEST_F(ContactCardFeedTest, EndsWithNothingChosenAndStopsWhenLetGo)
{
    {
        ContactCardFeed feed(files, {}, 2048);
        EXPECT_TRUE(read(feed).isEmpty());
        EXPECT_TRUE(feed.atEnd());
    }
    std::vector<std::pair<int, int>> all;
    for (int f = 0; f < 2; ++f)
        for (int i = 1; i <= 300; ++i)
            all.push_back({f, i});
    for (const int taken : {0, 1, 5}) {
        ContactCardFeed feed(files, all, 512, 1);
        for (int i = 0; i < taken; ++i)
            feed.take(1000);
        EXPECT_FALSE(feed.atEnd());
    }
}
