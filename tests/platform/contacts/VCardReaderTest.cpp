/*
 * Checks how vCard text becomes contacts and groups, and how a folder of .vcf files becomes one
 * store. Short texts go through VCardReader::read in one call, while the tests about splitting,
 * detail and wanted cards build a reader, feed it with addData and take the result from finish.
 * The expected values fix the outcome for old and new card versions, encodings, line ends,
 * folding, and cards that are cut short, nested or too big. The ContactStore test writes real
 * files into a temporary folder, because merging by identifier and the size limit show only across
 * files.
 */
#include "platform/contacts/VCardReader.h"
#include "platform/contacts/ContactStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// A real encoded picture is needed because the reader drops photo bytes that do not decode as an
// image. The tests compare the result byte for byte with what went into the card, so the reader
// has to hand on the original bytes and not an image it has encoded again.
QByteArray pngBytes()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads text that should hold exactly one contact. EXPECT is used since a gtest ASSERT cannot
// return from a function with a value; value(0) then gives a default contact when the list is
// empty, so a failed read shows up as failed comparisons and not as an access out of range.
SystemContact only(const QByteArray &text)
{
    const auto result = VCardReader::read(text, QStringLiteral("file.vcf"));
    EXPECT_EQ(result.contacts.size(), 1);
    return result.contacts.value(0);
}
} // namespace

TEST(VCardReader, Version21QuotedPrintableWithCharsetAndBareTypes)
{
    // Two charsets in one card: =FC and =F6 are ü and ö as single ISO-8859-1 bytes, while =C3=9F
    // is the two-byte UTF-8 form of ß. The = at the end of the address line is a quoted-printable
    // soft break, so the next line continues the same value and is not a property of its own.
    const SystemContact c = only(
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\r\n"
        "TEL;HOME;FAX:+49 30 1234\r\nTEL;CELL;VOICE: 0170 555 \r\n"
        "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1=\r\n;Berlin;;10115;Germany\r\n"
        "END:VCARD\r\n");
    EXPECT_EQ(c.familyName, QStringLiteral("Müller"));
    EXPECT_EQ(c.givenName, QStringLiteral("Jörg"));
    // HOME and FAX combine into one label, and CELL wins over VOICE. The spaces around the second
    // number stay in the value.
    EXPECT_EQ(c.phoneNumbers,
              (QList<LabeledValue>{{QStringLiteral("HomeFAX"), QStringLiteral("+49 30 1234")},
                                   {QStringLiteral("Mobile"), QStringLiteral(" 0170 555 ")}}));
    // ASSERT stops the test here on a wrong size, so the index below is never out of range. The
    // address parts come in the order box, extension, street, city, region, code and country; the
    // empty region becomes an empty string and does not shift the code into its place.
    ASSERT_EQ(c.postalAddresses.size(), 1);
    EXPECT_EQ(c.postalAddresses[0], (PostalAddress{QStringLiteral("Work"), QStringLiteral("Hauptstraße 1"),
                                                   QStringLiteral("Berlin"), QString(),
                                                   QStringLiteral("10115"), QStringLiteral("Germany")}));
    // A card without a UID is identified by the file name and a number, which is 0 for the first
    // card.
    EXPECT_EQ(c.identifier, QStringLiteral("file.vcf#0"));
}

TEST(VCardReader, Version30FoldedWithItemGroupsLabelsAndEscapes)
{
    // The item1 and item2 prefixes tie a property to the X-ABLabel line of the same group. The
    // doubled backslashes are C++ escapes, so the card itself holds \, and \n and \; which must
    // come out as a comma, a line break and a semicolon.
    const SystemContact c = only("BEGIN:VCARD\nVERSION:3.0\nUID:abc-1\nN:Doe;Jane;;;\nFN:Jane Doe\n"
                                 "ORG:Acme\\, Inc.;Sales\nTITLE:Head\\nof sales\\; east\n"
                                 "item1.TEL;type=pref:+1 555\n 0100\n"
                                 "item1.X-ABLabel:_$!<HomeFAX>!$_\n"
                                 "item2.URL:https://jane.example\nitem2.X-ABLabel:Blog\n"
                                 "EMAIL;TYPE=INTERNET,WORK:jane@acme.example\n"
                                 "EMAIL;TYPE=INTERNET:other@example.org\n"
                                 "PHOTO;VALUE=uri:https://example.org/jane.png\n"
                                 "END:VCARD\n");
    EXPECT_EQ(c.identifier, QStringLiteral("abc-1"));
    EXPECT_EQ(c.givenName, QStringLiteral("Jane"));
    // The escaped comma belongs to the name, while the bare semicolon splits off the department,
    // so Sales is not part of the organization.
    EXPECT_EQ(c.organizationName, QStringLiteral("Acme, Inc."));
    EXPECT_EQ(c.jobTitle, QStringLiteral("Head\nof sales; east"));
    // Unfolding removes the line end and exactly one space: "+1 555" and "0100" join to "+1
    // 5550100". The label is kept with its wrapper characters, as the card has it.
    EXPECT_EQ(c.phoneNumbers,
              (QList<LabeledValue>{{QStringLiteral("_$!<HomeFAX>!$_"), QStringLiteral("+1 5550100")}}));
    EXPECT_EQ(c.urlAddresses,
              (QList<LabeledValue>{{QStringLiteral("Blog"), QStringLiteral("https://jane.example")}}));
    // INTERNET says nothing about the place, so the first address takes its label from WORK and
    // the second falls back to Other.
    EXPECT_EQ(c.emailAddresses,
              (QList<LabeledValue>{{QStringLiteral("Work"), QStringLiteral("jane@acme.example")},
                                   {QStringLiteral("Other"), QStringLiteral("other@example.org")}}));
    // A photo by URI is never fetched.
    EXPECT_TRUE(c.imageData.isEmpty());
}

TEST(VCardReader, Version40DataPhotoAndGroupsOfBothForms)
{
    const QByteArray png = pngBytes();
    // Five cards in one text: a contact with a photo, a group in the 4.0 form, a group in the
    // X-ADDRESSBOOKSERVER form, and a contact with a bad photo make up the four kinds of input
    // here. Group cards go to groups and not to contacts, so the card with the bad photo is
    // contacts[1].
    const auto result = VCardReader::read(
        "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:4f1\r\nN:Roe;Rick;;;\r\nPHOTO:data:image/png;base64," +
        png.toBase64() +
        "\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Friends\r\nMEMBER:urn:uuid:4f1\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nFN:Team\r\n"
        "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:4f1\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:9z\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Bad;Photo;;;\r\nPHOTO:data:image/png;base64,bm90IGFuIGltYWdl\r\n"
        "END:VCARD\r\n");
    ASSERT_EQ(result.contacts.size(), 2);
    // The urn:uuid: prefix is taken off both the UID and the MEMBER values. If only one side lost
    // it, a group could no longer be matched to its contacts by comparing identifiers.
    EXPECT_EQ(result.contacts[0].identifier, QStringLiteral("4f1"));
    EXPECT_EQ(result.contacts[0].imageData, png);
    // Bytes that do not decode as an image are no photo.
    EXPECT_TRUE(result.contacts[1].imageData.isEmpty());
    ASSERT_EQ(result.groups.size(), 2);
    EXPECT_EQ(result.groups[0].memberIdentifiers, QStringList{QStringLiteral("4f1")});
    // The member 9z has no card in this text and is still listed: the reader does not check
    // members against the contacts it has read.
    EXPECT_EQ(result.groups[1].memberIdentifiers, (QStringList{QStringLiteral("4f1"), QStringLiteral("9z")}));
}

TEST(VCardReader, ACardWithoutNameAndCutShortText)
{
    // FN alone is not split into a given and a family name; both stay empty and the organization
    // is left to identify the card.
    const SystemContact c = only("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme\r\nORG:Acme\r\nEND:VCARD\r\n");
    EXPECT_TRUE(c.givenName.isEmpty());
    EXPECT_TRUE(c.familyName.isEmpty());
    EXPECT_EQ(c.organizationName, QStringLiteral("Acme"));
    // Cut short: no contact, but named, with its place among the cards.
    const auto cut = VCardReader::read("BEGIN:VCARD\r\nN:Whole;One\r\nEND:VCARD\r\n"
                                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Sho");
    EXPECT_EQ(cut.contacts.size(), 1);
    EXPECT_EQ(cut.cards, 2);
    // The card number counts from 1, and the name is put together from what was read, given name
    // first. The last line has no line end, yet its "Sho" still counts.
    EXPECT_EQ(cut.cutCards, (QList<VCardReader::CutCard>{{2, QStringLiteral("Sho Cut")}}));
    // A card begun inside another, with no AGENT before it: both are read,
    // the open one with what it had.
    const auto twice =
        VCardReader::read("BEGIN:VCARD\nFN:First\nTEL:1\nBEGIN:VCARD\nN:Second;Sue\nEND:VCARD\n");
    ASSERT_EQ(twice.contacts.size(), 2);
    // The inner card comes first in the list, and the outer one follows with its phone number. The
    // single END closes the inner card; the outer one, though never ended, counts as nested and
    // not as cut.
    EXPECT_EQ(twice.contacts[0].givenName, QStringLiteral("Sue"));
    EXPECT_EQ(twice.contacts[1].phoneNumbers.size(), 1);
    EXPECT_EQ(twice.nestedCards, 1);
    EXPECT_TRUE(twice.cutCards.isEmpty());
    // Empty input is no error: it gives an empty result with no cards.
    const auto none = VCardReader::read(QByteArray());
    EXPECT_TRUE(none.contacts.isEmpty());
    EXPECT_EQ(none.cards, 0);
}

TEST(VCardReader, BirthdayForms)
{
    // A birthday without a year is placed in 2000, a leap year, so that 29 February stays a valid
    // date. A time after the date is ignored. Text that is no date, or a day that does not exist,
    // such as 29 February 1981, gives a null QDate.
    const std::pair<const char *, QDate> rows[] = {
        {"1980-02-29", QDate(1980, 2, 29)},
        {"19800229", QDate(1980, 2, 29)},
        {"--0229", QDate(2000, 2, 29)},
        {"--02-29", QDate(2000, 2, 29)},
        {"1980-02-29T10:00:00Z", QDate(1980, 2, 29)},
        {"someday", QDate()},
        {"1981-02-29", QDate()},
    };
    for (const auto &[text, date] : rows)
        EXPECT_EQ(VCardReader::dateOfBirthday(QString::fromLatin1(text)), date) << text;
}

TEST(VCardReader, LabelsFromTypes)
{
    // Case and order of the types do not matter: HOME with FAX and fax with work both give a fax
    // label. A type that only adds a detail, such as VOICE or pref, does not change the label, and
    // an unknown type or an empty list gives Other.
    const std::pair<QStringList, const char *> rows[] = {
        {{"CELL", "VOICE"}, "Mobile"}, {{"MAIN"}, "Main"},
        {{"HOME", "FAX"}, "HomeFAX"},  {{"fax", "work"}, "WorkFAX"},
        {{"PAGER"}, "Pager"},          {{"HOME"}, "Home"},
        {{"WORK", "pref"}, "Work"},    {{"IPHONE"}, "iPhone"},
        {{"x-custom"}, "Other"},       {{}, "Other"},
    };
    for (const auto &[types, label] : rows)
        EXPECT_EQ(VCardReader::labelOfTypes(types), QString::fromLatin1(label))
            << types.join(',').toStdString();
}

TEST(ContactStore, ContainersUnifiedByUidBigFilesSkipped)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/contacts");
    QDir().mkpath(root + QStringLiteral("/work"));
    // The ASSERT returns from the lambda only, so a file that cannot be opened marks the test as
    // failed while the test body goes on. The QFile closes when the lambda ends, which puts the
    // bytes on disk before the store reads them or the file is resized.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(root + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray ann = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nN:Lee;Ann;;;\r\nEND:VCARD\r\n";
    // The same card is written to the root and to the work folder, so its UID appears in two
    // containers. The two cards in two.vcf have no UID and must stay two contacts.
    write(QStringLiteral("ann.vcf"), ann);
    write(QStringLiteral("work/ann-again.vcf"), ann);
    write(QStringLiteral("work/two.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;One;;;\r\nEND:VCARD\r\n"
                                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:B;Two;;;\r\nEND:VCARD\r\n");
    write(QStringLiteral("work/group.vcf"),
          "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:G\r\nMEMBER:urn:uuid:ann\r\nEND:VCARD\r\n");
    write(QStringLiteral("big.vcf"), "BEGIN:VCARD\r\nN:Big;File;;;\r\nEND:VCARD\r\n");
    // Grown past the limit without writing it all (a sparse file).
    ASSERT_TRUE(QFile::resize(root + QStringLiteral("/big.vcf"), ContactStore::MaxFileSize + 1));
    const ContactStore store(root);
    QStringList names;
    for (const SystemContact &c : store.contacts())
        names << c.givenName;
    names.sort();
    // Sorted before the comparison, so the test does not depend on the order in which the store
    // visits its files.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(store.groups().size(), 1);
    // The oversized file holds a complete card, yet Big is not among the names: the file is
    // skipped as a whole and reported by name. Its card is also absent from the count below, which
    // is 2 for Ann and 2 for two.vcf.
    EXPECT_EQ(store.problems(), QStringList{QStringLiteral("“big.vcf” is too large to read.")});
    // Ann is one contact in two containers; the group is no contact.
    // The group card is found, and counted apart.
    EXPECT_EQ(store.cardsFound(), 4);
    EXPECT_EQ(store.groupCards(), 1);
    // No folder: no access, no contacts.
    EXPECT_TRUE(ContactStore(dir.path() + QStringLiteral("/none")).contacts().isEmpty());
}

// The reader takes the text in pieces as a file streams in: any split, even
// inside a line end, a byte-order mark or a UTF-16 or UTF-8 character, reads
// as the whole text does.
TEST(VCardReader, PiecesReadAsTheWholeText)
{
    const QString text = QStringLiteral("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Ångström;Zoë;;;\r\r\n"
                                        "TEL;TYPE=\"cell,voice\":+46 8\r\n 555\r\nEMAIL:z@example.se\r\n"
                                        "END:VCARD\r\nBEGIN:VCARD\nN:Cut;");
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    // The encoder writes no byte-order mark by default, so the little-endian mark is put in front
    // by hand.
    const QByteArray utf16 = QByteArray("\xFF\xFE") + QByteArray(toUtf16.encode(text));
    // Without a mark, after a blank line: told by the zero bytes.
    QStringEncoder toUtf16BE(QStringEncoder::Utf16BE);
    const QByteArray utf16be = toUtf16BE.encode(QStringLiteral("\r\n") + text);
    // The same text in UTF-8 with a mark, UTF-16 little-endian with a mark, and UTF-16 big-endian
    // without one. The checks on the whole text come first, since the pieces are compared with it
    // and two equally wrong results would otherwise pass.
    for (const QByteArray &bytes : {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16, utf16be}) {
        const VCardReader::Result whole = VCardReader::read(bytes, QStringLiteral("f.vcf"));
        ASSERT_EQ(whole.contacts.size(), 1);
        EXPECT_EQ(whole.contacts[0].givenName, QStringLiteral("Zoë"));
        EXPECT_EQ(whole.contacts[0].phoneNumbers,
                  (QList<LabeledValue>{{QStringLiteral("Mobile"), QStringLiteral("+46 8555")}}));
        EXPECT_EQ(whole.contacts[0].emailAddresses,
                  (QList<LabeledValue>{{QStringLiteral("Other"), QStringLiteral("z@example.se")}}));
        EXPECT_EQ(whole.cutCards.size(), 1);
        // Size 1 cuts inside each multi-byte character and line end, and the odd sizes also cut
        // through UTF-16 units, so the reader has to carry its decoding state from one addData
        // call to the next.
        for (qsizetype piece : {1, 2, 3, 7}) {
            VCardReader reader(QStringLiteral("f.vcf"));
            // The last piece may be shorter than the others; std::min keeps sliced within the
            // array, which it requires.
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                reader.addData(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
            const VCardReader::Result pieces = reader.finish();
            ASSERT_EQ(pieces.contacts.size(), 1) << piece;
            EXPECT_EQ(pieces.contacts[0].givenName, whole.contacts[0].givenName) << piece;
            EXPECT_EQ(pieces.contacts[0].familyName, whole.contacts[0].familyName) << piece;
            EXPECT_EQ(pieces.contacts[0].phoneNumbers, whole.contacts[0].phoneNumbers) << piece;
            EXPECT_EQ(pieces.contacts[0].emailAddresses, whole.contacts[0].emailAddresses) << piece;
            EXPECT_EQ(pieces.cutCards, whole.cutCards) << piece;
        }
    }
}

// Lines ended by CR alone (classic Mac OS: l0b0/vcard's line_ending_mac.vcf),
// or a lone CR among LFs (its line_ending_mixed.vcf), end their lines as
// CR LF, LF and CR CR LF do: every card is read whole, beside a good one,
// read in one piece or in small ones (a CR at a piece's end waits for the
// next byte).
TEST(VCardReader, ALoneCrEndsItsLine)
{
    const QByteArray good = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Good;Anna;;;\r\nEND:VCARD\r\n";
    // The last case folds a name after a lone CR: "Jo", CR, space, "hn" must read as John, so the
    // reader cannot end a property at a CR before it has seen the byte that follows.
    const struct {
        const char *name;
        QByteArray card;
    } cases[] = {
        {"mac", "BEGIN:VCARD\rVERSION:3.0\rN:Doe;John;;Mr;\rFN:John Doe\rEND:VCARD\r\r"},
        {"mixed", "BEGIN:VCARD\r\nVERSION:3.0\rN:Doe;John;;Mr;\nFN:John Doe\r\nEND:VCARD\r\n\n"},
        {"cr cr lf", "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Doe;John;;Mr;\r\r\nEND:VCARD\r\r\n"},
        {"folded after a lone cr",
         "BEGIN:VCARD\rVERSION:3.0\rN:Doe;Jo\r hn;;Mr;\rEMAIL:j@example.org\rEND:VCARD\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The good card stands after and before the odd one. With the odd card last, the text can
        // end in a CR that no byte follows, and finish has to settle it.
        for (const QByteArray &bytes : {c.card + good, good + c.card}) {
            // The first size hands over the whole text in one addData call.
            for (qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(2), qsizetype(5)}) {
                VCardReader reader(QStringLiteral("f.vcf"));
                for (qsizetype at = 0; at < bytes.size(); at += piece)
                    reader.addData(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
                const VCardReader::Result result = reader.finish();
                QStringList names;
                for (const SystemContact &contact : result.contacts)
                    names << contact.givenName + QLatin1Char(' ') + contact.familyName;
                names.sort();
                EXPECT_EQ(names, (QStringList{QStringLiteral("Anna Good"), QStringLiteral("John Doe")}))
                    << piece;
                EXPECT_TRUE(result.cutCards.isEmpty()) << piece;
            }
        }
    }
}

// A property longer than the reader keeps (a huge photo) is dropped; the
// rest of its card, and the cards after it, are read.
TEST(VCardReader, APropertyOverTheSizeLimitIsDroppedNotItsCard)
{
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Large;Lou;;;\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    const QByteArray line(76, 'A');
    // Each round adds 79 bytes: 76 characters of data, the line end, and the space that makes the
    // next line a continuation. The closing AAAA follows such a space too, so the photo stays one
    // folded property up to the TEL line.
    while (text.size() <= VCardReader::MaxPropertySize)
        text += line + "\r\n ";
    text += "AAAA\r\nTEL;TYPE=HOME:+1 555 0120\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Next;Ned;;;\r\nEND:VCARD\r\n";
    const auto result = VCardReader::read(text);
    ASSERT_EQ(result.contacts.size(), 2);
    EXPECT_TRUE(result.contacts[0].imageData.isEmpty());
    EXPECT_EQ(result.contacts[0].phoneNumbers,
              (QList<LabeledValue>{{QStringLiteral("Home"), QStringLiteral("+1 555 0120")}}));
    EXPECT_EQ(result.contacts[1].givenName, QStringLiteral("Ned"));
    EXPECT_TRUE(result.cutCards.isEmpty());
}

// Cards in cards as deep as a damaged file has them: each one with a name is
// a contact; only the innermost, cut short by the end of the text, is left
// out; what is kept open stays bounded.
TEST(VCardReader, DeeplyNestedCardsAreEachACard)
{
    QByteArray text;
    // No card is ever ended, so each BEGIN after the first opens a card inside another: 200 cards,
    // 199 of them nested. Names count from 0 and card numbers from 1, which is why the cut card
    // 200 is G199 F199.
    for (int i = 0; i < 200; ++i)
        text += "BEGIN:VCARD\nN:F" + QByteArray::number(i) + ";G" + QByteArray::number(i) + "\n";
    const auto result = VCardReader::read(text, QStringLiteral("deep.vcf"));
    EXPECT_EQ(result.cards, 200);
    EXPECT_EQ(result.nestedCards, 199);
    EXPECT_EQ(result.contacts.size(), 199);
    EXPECT_EQ(result.cutCards, (QList<VCardReader::CutCard>{{200, QStringLiteral("G199 F199")}}));
    // A file that is neither UTF-16 nor a card holds none.
    EXPECT_EQ(VCardReader::read(QByteArray("X\0Y\0Z\0\n\0", 8)).cards, 0);
}

// A list reads only names and photos; an import reads the cards it wants
// again, in full, by their numbers.
TEST(VCardReader, NamesOnlyAndWantedCards)
{
    const QByteArray png = pngBytes();
    const QByteArray text = "BEGIN:VCARD\nN:One;Al\nTEL:1\nEND:VCARD\n"
                            "BEGIN:VCARD\nUID:two\nN:Two;Bo\nTEL:2\nEMAIL:bo@example.org\nPHOTO;ENCODING=b:" +
                            png.toBase64() + "\nEND:VCARD\nBEGIN:VCARD\nN:Three;Cy\nEND:VCARD\n";
    // The third argument is a file number that the reader copies into its contacts, so a listed
    // contact can be traced back to its file by number and to its place there by card.
    VCardReader names(QStringLiteral("f.vcf"), VCardReader::Detail::Names, 7);
    names.addData(text);
    const auto listed = names.finish();
    ASSERT_EQ(listed.contacts.size(), 3);
    EXPECT_EQ(listed.contacts[1].givenName, QStringLiteral("Bo"));
    EXPECT_EQ(listed.contacts[1].identifier, QStringLiteral("two"));
    EXPECT_EQ(listed.contacts[1].imageData, png);
    // In Names detail the phone number is left out though the card has one, while the identifier
    // and the photo are still read.
    EXPECT_TRUE(listed.contacts[1].phoneNumbers.isEmpty());
    EXPECT_EQ(listed.contacts[1].file, 7);
    EXPECT_EQ(listed.contacts[2].card, 3);

    VCardReader full(QStringLiteral("f.vcf"));
    // The wanted numbers are set before any data arrives. They are the 1-based numbers that the
    // listing gave, and a card keeps its own: the only contact returned still has card 2, not 1.
    full.setWanted({2});
    full.addData(text);
    const auto wanted = full.finish();
    ASSERT_EQ(wanted.contacts.size(), 1);
    EXPECT_EQ(wanted.contacts[0].card, 2);
    EXPECT_EQ(wanted.contacts[0].phoneNumbers.size(), 1);
    EXPECT_EQ(wanted.contacts[0].emailAddresses.size(), 1);
    EXPECT_EQ(wanted.contacts[0].imageData, png);
}
