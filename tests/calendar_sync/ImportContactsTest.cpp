#include "SyncFixture.h"

#include "calendar_sync/windows/ImportContactWindowController.h"
#include "calendar_sync/windows/ImportContactsModel.h"
#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "platform/NotificationCenter.h"
#include "platform/contacts/ContactStore.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/ContactOrder.h"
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
#include "store/IcloudManager.h"
#include "store/ImportedPhotos.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreHooks.h"
#include "support/DecodingsSeen.h"
#include "support/FailingAllocations.h"
#include "support/FailingVfs.h"
#include "support/HostilePhotos.h"
#include "support/ScriptedAlerts.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace
{
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray png(Qt::GlobalColor color)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(color);
    return pngOf(image);
}

QByteArray card(const QString &family, const QString &given, const QByteArray &extra = {})
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family.toUtf8() + ";" + given.toUtf8() + ";;;\r\n" + extra +
           "END:VCARD\r\n";
}

// A stored contact in one line: first/last name ("∅" for no value), company,
// then phones, e-mails, web addresses and postal addresses (street, city,
// state, postal code, country) with their types' titles, as linked, and
// whether it has a photo.
QString described(EntityContacts *c)
{
    const auto text = [](const QString &t) { return t.isNull() ? QStringLiteral("∅") : t; };
    const auto type = [](auto *t) {
        return t ? QStringLiteral(" (") + t->title() + QLatin1Char(')') : QString();
    };
    QStringList parts{text(c->firstName()) + QLatin1Char('/') + text(c->lastName())};
    if (c->company())
        parts << QStringLiteral("org ") + c->company()->title();
    for (EntityPhone *p : c->phone())
        parts << QStringLiteral("tel ") + text(p->number()) + type(p->type());
    for (EntityEmail *e : c->email())
        parts << QStringLiteral("mail ") + text(e->mail()) + type(e->type());
    for (EntityURL *u : c->url())
        parts << QStringLiteral("url ") + text(u->url()) + type(u->type());
    for (EntityAddress *a : c->address())
        parts << QStringLiteral("adr ") +
                     QStringList{text(a->street1()), text(a->city()), text(a->state()), text(a->zip()),
                                 text(a->country())}
                         .join(QLatin1Char('/')) +
                     type(a->addressType());
    if (!c->photoName().isEmpty())
        parts << QStringLiteral("photo");
    return parts.join(QStringLiteral(" | "));
}

// A PNG whose pixels would take 100 MB decoded: over the photo decode limit.
QByteArray hugePng()
{
    QImage image(5000, 5000, QImage::Format_Mono);
    image.fill(0);
    return pngOf(image);
}

// Folded at 75 octets, as writers do.
QByteArray folded(const QByteArray &line)
{
    QByteArray out = line.left(75);
    for (qsizetype at = 75; at < line.size(); at += 74)
        out += "\r\n " + line.mid(at, 74);
    return out + "\r\n";
}

template <class T> void seed(ObjectStore *store, std::initializer_list<const char *> words)
{
    int index = 0;
    for (const char *w : words) {
        auto *t = store->create<T>();
        t->setTitle(QString::fromLatin1(w));
        t->setIndex(index++);
    }
}
} // namespace

// The import window over a contacts folder of its own and a store with the
// type records the first run seeds.
class ImportContactsTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        root = dir.path() + QStringLiteral("/contacts");
        QDir().mkpath(root);
        seed<EntityURLType>(store(), {"home", "work", "Facebook", "Twitter", "LinkedIn", "other"});
        seed<EntityPhoneType>(
            store(), {"home", "work", "iPhone", "mobile", "main", "home fax", "work fax", "pager", "other"});
        seed<EntityEmailType>(store(), {"home", "work", "iCloud", "other"});
        seed<EntityAddressType>(store(), {"home", "work", "other"});
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(root + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList titles(ImportContactWindowController &w)
    {
        QStringList out;
        for (int i = 0; i < w.model()->rowCount(); ++i)
            out << w.model()->index(i).data().toString();
        return out;
    }
    int rowOf(ImportContactWindowController &w, const QString &title)
    {
        return int(titles(w).indexOf(title));
    }
    std::vector<EntityContacts *> contacts()
    {
        std::vector<EntityContacts *> out;
        for (EntityContacts *c : store()->all<EntityContacts>())
            if (!c->isDeleted())
                out.push_back(c);
        return out;
    }
    EntityContacts *contact(const QString &first)
    {
        for (EntityContacts *c : contacts())
            if (c->firstName() == first)
                return c;
        return nullptr;
    }
    // The address book read on its thread and listed, waited for.
    // Read, waited for (as long as a busy machine may take: a hang is what
    // the limit is for).
    void listed(ImportContactWindowController &w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isReading(); }, 120000));
    }
    // Done, waited for.
    void done(ImportContactWindowController *w)
    {
        QPointer<ImportContactWindowController> alive(w);
        w->clickButtonSave();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(ImportContactsTest, TheListUnderLetterHeaders)
{
    auto *stored = store()->create<EntityContacts>();
    stored->setFirstName(QStringLiteral("Ann"));
    stored->setLastName(QStringLiteral("Lee"));
    write(QStringLiteral("a.vcf"), card(QStringLiteral("Lee"), QStringLiteral("Ann")) +
                                       card(QStringLiteral("berg"), QStringLiteral("Bo")) +
                                       card(QStringLiteral("Adams"), QStringLiteral("amy")) +
                                       card(QStringLiteral(""), QStringLiteral("42 Club")) +
                                       card(QString(), QString(), "ORG:Only a company\r\n"));
    ImportContactWindowController w(root);
    listed(w);
    // No entry for a card without names; digits after letters under "#".
    EXPECT_EQ(titles(w), (QStringList{"A", "amy Adams", "Ann Lee", "B", "Bo berg", "#", "42 Club"}));
    EXPECT_EQ(w.countContacts(), 4);
    // Already present: shown marked, clicks change nothing.
    const int ann = rowOf(w, QStringLiteral("Ann Lee"));
    EXPECT_TRUE(w.model()->index(ann).data(ImportContactsModel::MarkedRole).toBool());
    w.didClickedRow(ann);
    w.didClickedRow(0); // a header
    EXPECT_TRUE(w.model()->marked().isEmpty());

    // The other name order.
    StoreHooks::contactsDisplayOrder = [] { return 1; };
    EXPECT_EQ(ImportContactWindowController::fullNameWith(QStringLiteral("Ann"), QStringLiteral("Lee")),
              QStringLiteral("Lee Ann"));
    EXPECT_EQ(ImportContactWindowController::fullNameWith(QString(), QStringLiteral("Lee")),
              QStringLiteral("Lee"));
    EXPECT_EQ(ImportContactWindowController::fullNameWith(QString(), QString()), QString());
}

TEST_F(ImportContactsTest, MarkingSearchingAndTheMarkButton)
{
    write(QStringLiteral("a.vcf"), card(QStringLiteral("One"), QStringLiteral("Al")) +
                                       card(QStringLiteral("Two"), QStringLiteral("Bea")));
    ImportContactWindowController w(root);
    listed(w);
    EXPECT_EQ(w.buttonMarkAll()->text(), QStringLiteral("Mark all"));
    // One by one: every one marked switches the button and locks the search.
    w.didClickedRow(rowOf(w, QStringLiteral("Al One")));
    EXPECT_TRUE(w.markAllActive());
    w.didClickedRow(rowOf(w, QStringLiteral("Bea Two")));
    EXPECT_FALSE(w.markAllActive());
    EXPECT_EQ(w.buttonMarkAll()->text(), QStringLiteral("Unmark all"));
    EXPECT_TRUE(w.searchFieldTitle()->isReadOnly());
    w.clickButtonMarkAll();
    EXPECT_TRUE(w.model()->marked().isEmpty());
    EXPECT_FALSE(w.searchFieldTitle()->isReadOnly());

    // A search narrows the list and disables "Mark all".
    w.searchFieldTitle()->setText(QStringLiteral("BE"));
    EXPECT_EQ(titles(w), (QStringList{"B", "Bea Two"}));
    EXPECT_FALSE(w.buttonMarkAll()->isEnabled());
    w.clickButtonMarkAll();
    EXPECT_TRUE(w.model()->marked().isEmpty());
    w.searchFieldTitle()->clear();
    EXPECT_TRUE(w.buttonMarkAll()->isEnabled());
    EXPECT_EQ(titles(w).size(), 4);
    w.clickButtonMarkAll();
    EXPECT_EQ(w.model()->marked().size(), 2);
}

TEST_F(ImportContactsTest, LabelLookUps)
{
    const auto phones = EntityPhoneType::allTypes();
    const std::pair<const char *, int> rows[] = {
        {"_$!<HomeFAX>!$_", 5},
        {"Home", 0},
        {"iPhone", 2},
        {"Mobile", 3},
        {"Other", 8},
        {"My own", 8},
        {"", 8},
        // Letters only, any case, the whole word: no prefix either way.
        {"HOME", 0},
        {"work-fax", 6},
        {"Homes", 8},
        {"Hom", 8},
        {"42", 8},
    };
    for (const auto &[label, position] : rows)
        EXPECT_EQ(ImportContactWindowController::phoneTypeWith(QString::fromLatin1(label), phones),
                  phones[size_t(position)])
            << label;
    // A shorter list: a match beyond its end gives its last record.
    const std::vector<EntityPhoneType *> two{phones[0], phones[1]};
    EXPECT_EQ(ImportContactWindowController::phoneTypeWith(QStringLiteral("Mobile"), two), phones[1]);
    EXPECT_EQ(ImportContactWindowController::phoneTypeWith(QStringLiteral("Mobile"), {}), nullptr);
    EXPECT_EQ(
        ImportContactWindowController::emailTypeWith(QStringLiteral("iCloud"), EntityEmailType::allTypes()),
        EntityEmailType::allTypes()[2]);
    EXPECT_EQ(
        ImportContactWindowController::urlsTypeWith(QStringLiteral("LinkedIn"), EntityURLType::allTypes()),
        EntityURLType::allTypes()[4]);
}

TEST_F(ImportContactsTest, DoneImportsEveryFieldInOneSave)
{
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle(QStringLiteral("Acme"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QByteArray red = png(Qt::red), blue = png(Qt::blue);
    write(QStringLiteral("jane.vcf"),
          card(QStringLiteral("Doe"), QStringLiteral("Jane"),
               "ORG:Acme\r\nTEL;TYPE=HOME,FAX:  +1 555 0100  \r\nTEL;TYPE=CELL:   \r\n"
               "EMAIL;TYPE=WORK: jane@acme.example "
               "\r\nitem1.URL:https://jane.example\r\nitem1.X-ABLabel:LinkedIn\r\n"
               "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA\r\nADR;TYPE=WORK:;;;;;;\r\n"
               "BDAY:--0229\r\nPHOTO;ENCODING=b;TYPE=PNG:" +
                   red.toBase64() + "\r\n"));
    write(QStringLiteral("john.vcf"),
          card(QStringLiteral("Roe"), QStringLiteral("John"),
               "ORG:New Corp\r\nPHOTO;ENCODING=b;TYPE=PNG:" + blue.toBase64() + "\r\n"));
    // The same names twice make one contact.
    write(QStringLiteral("twice.vcf"), card(QStringLiteral("Twin"), QStringLiteral("Tom")) +
                                           card(QStringLiteral("Twin"), QStringLiteral("Tom")));

    int posts = 0;
    QObject owner;
    NotificationCenter::defaultCenter().observe(QStringLiteral("CoreDataAddNewContact"), &owner,
                                                [&](const Notification &) { ++posts; });
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->show();
    w->clickButtonMarkAll();
    EXPECT_EQ(w->model()->marked().size(), 4);
    done(w);
    EXPECT_EQ(posts, 1);

    EntityContacts *jane = contact(QStringLiteral("Jane"));
    ASSERT_NE(jane, nullptr);
    EXPECT_EQ(jane->company(), acme);
    ASSERT_EQ(jane->phone().size(), 1u);
    EXPECT_EQ(jane->phone()[0]->number(), QStringLiteral("+1 555 0100"));
    EXPECT_EQ(jane->phone()[0]->type(), EntityPhoneType::allTypes()[5]);
    ASSERT_EQ(jane->email().size(), 1u);
    EXPECT_EQ(jane->email()[0]->mail(), QStringLiteral(" jane@acme.example "));
    EXPECT_EQ(jane->email()[0]->type(), EntityEmailType::allTypes()[1]);
    ASSERT_EQ(jane->address().size(), 1u);
    EXPECT_EQ(jane->address()[0]->street1(), QStringLiteral("1 Main St"));
    EXPECT_EQ(jane->address()[0]->zip(), QStringLiteral("62701"));
    EXPECT_EQ(jane->address()[0]->addressType(), EntityAddressType::allTypes()[0]);
    ASSERT_EQ(jane->url().size(), 1u);
    EXPECT_EQ(jane->url()[0]->type(), EntityURLType::allTypes()[4]);
    EXPECT_EQ(jane->birthday().date(), QDate(2000, 2, 29));

    EntityContacts *john = contact(QStringLiteral("John"));
    ASSERT_NE(john, nullptr);
    ASSERT_NE(john->company(), nullptr);
    EXPECT_EQ(john->company()->title(), QStringLiteral("New Corp"));
    EXPECT_NE(john->company(), acme);
    // Two photos in one millisecond (the clock is fixed): two files.
    EXPECT_FALSE(jane->photoName().isEmpty());
    EXPECT_FALSE(john->photoName().isEmpty());
    EXPECT_NE(jane->photoName(), john->photoName());
    QFile janeFile(IcloudManager::imageUrl() + QLatin1Char('/') + jane->photoName());
    ASSERT_TRUE(janeFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(janeFile.readAll(), red);

    int toms = 0;
    for (EntityContacts *c : contacts())
        toms += c->firstName() == QLatin1String("Tom");
    EXPECT_EQ(toms, 1);
    // Every entry is present the next time (both Tom cards too).
    ImportContactWindowController again(root);
    listed(again);
    EXPECT_EQ(again.model()->present().size(), 4);
}

TEST_F(ImportContactsTest, APhotoLikeAStoredFileReusesItsName)
{
    const QByteArray red = png(Qt::red);
    const auto existing = IcloudManager::saveImageWithData(red, QStringLiteral("kept.png"));
    ASSERT_TRUE(existing);
    write(QStringLiteral("a.vcf"), card(QStringLiteral("Doe"), QStringLiteral("Jane"),
                                        "PHOTO;ENCODING=b;TYPE=PNG:" + red.toBase64() + "\r\n") +
                                       card(QStringLiteral("Roe"), QStringLiteral("Rob")));
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    done(w);
    ASSERT_NE(contact(QStringLiteral("Jane")), nullptr);
    EXPECT_EQ(contact(QStringLiteral("Jane"))->photoName(), *existing);
    ASSERT_NE(contact(QStringLiteral("Rob")), nullptr);
    EXPECT_TRUE(contact(QStringLiteral("Rob"))->photoName().isEmpty());
}

// Each row's photo is decoded on the reading thread, scaled as it is read,
// and only the row's small square kept; a hostile photo (thousands of
// scans, a huge declared size, data cut short) is refused by its header and
// its row shows the stand-in. Painting the rows decodes nothing.
TEST_F(ImportContactsTest, RowPhotosAreReadOnTheReadingThreadWithinTheCaps)
{
    std::vector<HostilePictures::Case> cases = HostilePictures::cases();
    cases.push_back({"a camera's photo", HostilePictures::grainJpeg(QSize(1600, 1200)), QSize(), true});
    QByteArray cards;
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_FALSE(cases[i].bytes.isEmpty()) << cases[i].name;
        cards += card(QStringLiteral("Case%1").arg(i), QStringLiteral("Hugo"),
                      "PHOTO;ENCODING=b;TYPE=JPEG:" + cases[i].bytes.toBase64() + "\r\n");
    }
    write(QStringLiteral("photos.vcf"), cards);
    DecodingsSeen seen;
    ImportContactWindowController w(root);
    listed(w);
    for (size_t i = 0; i < cases.size(); ++i) {
        const HostilePictures::Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const int row = rowOf(w, QStringLiteral("Hugo Case%1").arg(i));
        ASSERT_GE(row, 0);
        const QImage photo = w.model()->index(row).data(ImportContactsModel::PhotoRole).value<QImage>();
        EXPECT_EQ(photo.isNull(), !c.pictureShows);
        if (!photo.isNull()) {
            EXPECT_EQ(photo.size(), QSize(ImportContactsModel::kPhotoSide, ImportContactsModel::kPhotoSide));
        }
        // Refused by the header, or (an Exif thumbnail) never looked at.
        if (c.declared.isValid()) {
            EXPECT_EQ(seen.of(c.declared, false), 0);
        }
        // The window says which cards' photos could not be read.
        const QString told =
            QStringLiteral("The photo of “Hugo Case%1” could not be read: it is imported without it.").arg(i);
        EXPECT_EQ(w.problems().contains(told), !c.pictureShows);
    }
    EXPECT_FALSE(w.labelProblems()->isHidden());
    w.resize(500, 3000);
    w.grab();
    EXPECT_EQ(seen.onWindowThread(), 0);
}

// A file too large to read is named in the window; the other files'
// contacts are listed as ever.
TEST_F(ImportContactsTest, FilesThatWereNotReadAreNamedInTheWindow)
{
    write(QStringLiteral("a.vcf"), card(QStringLiteral("Lee"), QStringLiteral("Ann")));
    write(QStringLiteral("big.vcf"), card(QStringLiteral("Big"), QStringLiteral("Bo")));
    // Grown past the limit without writing it all (a sparse file).
    ASSERT_TRUE(QFile::resize(root + QStringLiteral("/big.vcf"), ContactStore::MaxFileSize + 1));
    ImportContactWindowController w(root);
    listed(w);
    EXPECT_EQ(w.problems(), QStringList{QStringLiteral("“big.vcf” is too large to read.")});
    EXPECT_FALSE(w.labelProblems()->isHidden());
    EXPECT_TRUE(w.labelProblems()->text().contains(QStringLiteral("big.vcf")));
    EXPECT_EQ(titles(w), (QStringList{"A", "Ann Lee"}));
}

// Without a problem there is no line for one.
TEST_F(ImportContactsTest, NoProblemLineWhenEveryFileWasRead)
{
    write(QStringLiteral("a.vcf"), card(QStringLiteral("Lee"), QStringLiteral("Ann")));
    ImportContactWindowController w(root);
    listed(w);
    EXPECT_TRUE(w.problems().isEmpty());
    EXPECT_TRUE(w.labelProblems()->isHidden());
}

// Address books as phones, desktop address books, mail programs and vCard
// libraries write them: each file imported alone, what was stored read back,
// and what the window says about the cards it left out.
TEST_F(ImportContactsTest, AddressBooksAsRealProgramsWriteThem)
{
    // Over the old 4 MiB limit: a card whose photo is over the decode limit
    // (dropped, the card kept, the window names it) and a 6 MiB note, then a
    // card with a photo.
    QByteArray big = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Photo;Huge;;;\r\n" +
                     folded("PHOTO;ENCODING=b;TYPE=PNG:" + hugePng().toBase64()) +
                     folded("NOTE:" + QByteArray(6 * 1024 * 1024, 'n')) + "TEL;TYPE=HOME:+1 555 0118\r\n" +
                     "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Last;Lena;;;\r\n" +
                     folded("PHOTO;ENCODING=b;TYPE=PNG:" + png(Qt::green).toBase64()) +
                     "EMAIL;TYPE=HOME:lena@last.example\r\nEND:VCARD\r\n";
    ASSERT_GT(big.size(), 6 * 1024 * 1024);

    struct Case {
        const char *file;
        QStringList contacts; // described(), in name order
        QStringList window;   // the problems text's lines
    };
    const Case cases[] = {
        {"quoted-types.vcf",
         {"Quincy/Quinn | tel +1 555 0101 (work) | tel +1 555 0102 (mobile) | tel +1 555 0103 (work) | "
          "tel +1 555 0104 (work) | tel +1 555 0105 (home fax) | mail quincy@home.example (home) | "
          "url https://quinn.example (work) | adr 1 Work Way/Worktown/WS/11111/USA (work)"},
         {}},
        {"cr-cr-lf.vcf",
         {"Carla/Crane | tel 0170 555 0106 (mobile) | mail carla@crane.example (home) | "
          "url https://crane.example (work) | adr 2 Shore Road/Harbour/NS/B0J 1A0/Canada (home)"},
         {}},
        {"folds-lf.vcf",
         {"Fiona/Flöte | tel +49 40 555 0107 (home)",
          "Gustav/Grün | adr Lindenstraße 3/München//80331/Germany (home)"},
         {}},
        {"8bit-no-charset.vcf",
         {"Sören/Nüßlebaum | org Müller & Söhne | tel +49 30 555 0108 (work) | "
          "mail soeren@example.org (other) | adr Hauptstraße 1/Köln//50667/Deutschland (home)"},
         {}},
        {"utf16le-bom.vcf", {"Zoë/Ångström | tel +46 8 555 0109 (mobile) | mail zoe@example.se (work)"}, {}},
        {"utf16be-bom.vcf",
         {"Zoé/Ångström | tel +46 8 555 0109 (mobile) | mail zoe.be@example.se (work)"},
         {}},
        {"utf8-bom.vcf", {"Ünal/Bömer | tel +49 89 555 0110 (work)"}, {}},
        {"cut-card.vcf",
         {"Walter/Whole | mail walter@example.org (other)"},
         {"1 of 2 cards found are listed.",
          "“cut-card.vcf”: card 2 (“Tina Example”) is cut short (it has no END:VCARD) and was left out."}},
        {"no-card.vcf", {}, {"No contact card was found.", "“no-card.vcf” holds no contact card."}},
        {"nested-agent.vcf",
         {"Anna/Agentson | tel +1 555 0112 (work) | tel +1 555 0114 (mobile) | mail anna@agents.example "
          "(other)"},
         {}},
        {"fn-only.vcf",
         {"Nora/Named"},
         {"1 of 3 cards found are listed.", "2 cards have no first or last name and are not listed."}},
        {"tel-uri.vcf",
         {"Teodor/ | tel +1-555-555-5555 (mobile) | tel +1-555-555-0116;ext=12 (work) | "
          "adr /Springfield/// (home)"},
         {}},
        {"escapes.vcf",
         {"Liam/Smith, Jr. | org Acme, Inc. | mail liam,smith@acme.example (work) | "
          "url https://acme.example/a;b,c (other) | adr 1 Main St\nSuite 2; rear/Town, North//12345/USA "
          "(work)"},
         {}},
        {"two-org.vcf", {"Olga/First | org First Org | tel +1 555 0117 (home)"}, {}},
        // John's END:VCARD has Jane's BEGIN:VCARD glued to it, and Jane's
        // Rita's with blanks between: three people, not one.
        {"glued.vcf",
         {"Jane/Roe | tel +1 555 0199 (mobile) | mail jane@example.org (home)",
          "John/Doe | tel +1 555 0100 (work)", "Rita/Ray"},
         {"All 3 cards found are listed.", "“glued.vcf”: 2 cards begin on the line of the END:VCARD before "
                                           "them; each was read as a card of its "
                                           "own."}},
        // A bare card inside John's: he keeps his phone after it; Sam's card,
        // cut short by Nina's BEGIN:VCARD, keeps what it had.
        {"nested-bare.vcf",
         {"Jane/Agent | tel +1 555 0102 (work)", "John/Dole | tel +1 555 0101 (mobile)", "Nina/Next",
          "Sam/Short | mail sam@example.org (other)"},
         {"All 4 cards found are listed.",
          "“nested-bare.vcf”: 2 cards begin inside other cards; each was read as a card of its own."}},
        // KIND twice: the first counts; a group is counted, not listed.
        {"two-kind.vcf",
         {"Forrest/Gump | tel +1-111-555-1212 (work) | tel +1-404-555-1212 (home) | mail forrest@example.com "
          "(other) | mail forrest.gump@example.com (work)"},
         {"1 of 2 cards found are listed.", "1 card is a group, not a person, and is not listed."}},
        // UTF-16 without a byte-order mark, told by the zero bytes.
        {"utf16le-nomark.vcf",
         {"Linnéa/Åkesson | tel +46 8 555 0121 (mobile) | mail linnea@example.se (work)"},
         {}},
        {"utf16be-nomark.vcf",
         {"Märta/Åkesson | tel +46 8 555 0121 (mobile) | mail marta@example.se (work)"},
         {}},
        {"big-6mib.vcf",
         {"Huge/Photo | tel +1 555 0118 (home)", "Lena/Last | mail lena@last.example (home) | photo"},
         {"All 2 cards found are listed.",
          "The photo of “Huge Photo” could not be read: it is imported without it."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromLatin1(c.file);
        root = dir.path() + QStringLiteral("/book-") + file;
        QDir().mkpath(root);
        if (file == QLatin1String("big-6mib.vcf"))
            write(file, big);
        else
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(QM_VCARD_FIXTURES "/") + file, root + QLatin1Char('/') + file));

        std::vector<EntityContacts *> before = contacts();
        auto *w = new ImportContactWindowController(root);
        listed(*w);
        listed(*w);
        EXPECT_EQ(w->labelProblems()->text(), c.window.join(QLatin1Char('\n')));
        EXPECT_EQ(w->labelProblems()->isHidden(), c.window.isEmpty());
        w->clickButtonMarkAll();
        done(w);
        QStringList stored;
        for (EntityContacts *contact : contacts())
            if (std::find(before.begin(), before.end(), contact) == before.end())
                stored << described(contact);
        stored.sort();
        EXPECT_EQ(stored, c.contacts);
    }
}

// A damaged file of 100,000 cards each begun inside the one before: each
// named card is listed, and the window says so in a few lines, at once.
TEST_F(ImportContactsTest, AHundredThousandNestedCardsAreListedQuickly)
{
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;J" + QByteArray::number(i) + "\r\n";
    write(QStringLiteral("nested.vcf"), text);
    // No time is asserted (a busy machine's is anyone's guess): a read
    // that went over the cards again for each card would outlast the
    // test's time limit by far.
    ImportContactWindowController w(root);
    listed(w);
    EXPECT_EQ(w.countContacts(), 99999);
    EXPECT_EQ(
        w.problemsText(),
        QStringLiteral("99,999 of 100,000 cards found are listed.\n"
                       "“nested.vcf”: 99,999 cards begin inside other cards; each was read as a card of "
                       "its own.\n"
                       "“nested.vcf”: card 100000 (“J99999 Doe”) is cut short (it has no END:VCARD) and "
                       "was left out."));
}

// Problems of many files: the first few dozen are shown, the rest counted.
TEST_F(ImportContactsTest, ALongListOfProblemsShowsTheFirstFewDozen)
{
    const int files = ImportContactWindowController::kShownProblems + 6;
    for (int i = 0; i < files; ++i)
        write(QStringLiteral("empty-%1.vcf").arg(i, 2, 10, QLatin1Char('0')), "no card here\r\n");
    ImportContactWindowController w(root);
    listed(w);
    EXPECT_EQ(w.problems().size(), files);
    const QStringList lines = w.labelProblems()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + ImportContactWindowController::kShownProblems + 1);
    EXPECT_EQ(lines.front(), QStringLiteral("No contact card was found."));
    EXPECT_EQ(lines[1], QStringLiteral("“empty-00.vcf” holds no contact card."));
    EXPECT_EQ(lines.back(), QStringLiteral("and 6 more"));
}

// The book is read on a thread with a bar and Cancel: Cancel closes the
// window and nothing is imported.
TEST_F(ImportContactsTest, CancelWhileReadingImportsNothing)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += card(QStringLiteral("Family%1").arg(i), QStringLiteral("Given"));
    write(QStringLiteral("big.vcf"), text);
    const size_t before = contacts().size();
    QPointer<ImportContactWindowController> w = new ImportContactWindowController(root);
    w->show();
    EXPECT_TRUE(w->isReading());
    EXPECT_FALSE(w->progressBar()->isHidden());
    EXPECT_FALSE(w->buttonCancel()->isHidden());
    EXPECT_FALSE(w->buttonMarkAll()->isEnabled());
    w->buttonCancel()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, 10000));
    EXPECT_EQ(contacts().size(), before);
}

// Marked cards are read again when they are imported: a person no longer at
// the place listed is not imported for the one marked, and the user is told.
TEST_F(ImportContactsTest, ABookChangedAfterListingIsTold)
{
    write(QStringLiteral("a.vcf"), card(QStringLiteral("One"), QStringLiteral("Al")) +
                                       card(QStringLiteral("Two"), QStringLiteral("Bea")));
    ScriptedAlerts alerts;
    alerts.answer(QStringLiteral("OK"));
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    write(QStringLiteral("a.vcf"), card(QStringLiteral("One"), QStringLiteral("Al")) +
                                       card(QStringLiteral("Other"), QStringLiteral("Cy")));
    done(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.pending() == 0; }, 2000));
    EXPECT_EQ(alerts.titles(), QStringList{QStringLiteral("Not every contact was imported")});
    EXPECT_NE(contact(QStringLiteral("Al")), nullptr);
    EXPECT_EQ(contact(QStringLiteral("Bea")), nullptr);
    EXPECT_EQ(contact(QStringLiteral("Cy")), nullptr);
}

// A large import of two files, one changed after it was listed (three
// cards now other people, the last two gone): every marked card still at
// its place is imported once, in steps, the others are not, and the window
// tells how many were not found again.
TEST_F(ImportContactsTest, ALargeImportOfABookChangedAfterListingIsTold)
{
    const auto book = [this](const QString &file, const QString &family, int cards,
                             const std::function<QString(int)> &givenAt) {
        QByteArray text;
        for (int i = 0; i < cards; ++i)
            text += card(family + QString::number(i), givenAt(i));
        write(file, text);
    };
    const auto given = [](int) { return QStringLiteral("Given"); };
    book(QStringLiteral("a.vcf"), QStringLiteral("Alpha"), 400, given);
    book(QStringLiteral("b.vcf"), QStringLiteral("Beta"), 400, given);
    ScriptedAlerts alerts;
    alerts.answer(QStringLiteral("OK"));
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    ASSERT_EQ(w->model()->marked().size(), 800);
    book(QStringLiteral("b.vcf"), QStringLiteral("Beta"), 398, [](int i) {
        return i == 0 || i == 150 || i == 397 ? QStringLiteral("Other") : QStringLiteral("Given");
    });
    done(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.pending() == 0; }, 5000));
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("Not every contact was imported"));
    EXPECT_TRUE(
        alerts.shown().front().message.startsWith(QStringLiteral("5 marked contacts were not found again")))
        << alerts.shown().front().message.toStdString();
    EXPECT_EQ(contacts().size(), 795u);
    QSet<QString> names;
    for (EntityContacts *c : contacts())
        names.insert(c->firstName() + QLatin1Char(' ') + c->lastName());
    EXPECT_EQ(names.size(), 795);
    for (const char *stored : {"Given Alpha0", "Given Alpha399", "Given Beta1", "Given Beta396"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(stored))) << stored;
    for (const char *missing :
         {"Given Beta0", "Given Beta150", "Given Beta397", "Given Beta398", "Given Beta399", "Other Beta0"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(missing))) << missing;
    EXPECT_FALSE(store()->hasChanges());
}

// A large import is made and saved in steps with the bar moving; every
// marked card is stored once, with its fields. Its search rows, kept up at
// every save as the app does, are written to the file without records in
// memory, and the search finds the new people.
TEST_F(ImportContactsTest, ALargeImportRunsInStepsWithTheBar)
{
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    SearchCache::of(store())->finish();
    QByteArray text;
    for (int i = 0; i < 1500; ++i)
        text += card(QStringLiteral("Family%1").arg(i), QStringLiteral("Given"),
                     "TEL;TYPE=CELL:+1 555 " + QByteArray::number(1000 + i) + "\r\n");
    write(QStringLiteral("big.vcf"), text);
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    // The name order is costly to ask (the locale, the settings): once per
    // import, not per card read and per search row written.
    int orderAsked = 0;
    StoreHooks::contactsDisplayOrder = [&orderAsked] {
        ++orderAsked;
        return 0;
    };
    QPointer<ImportContactWindowController> alive(w);
    int stepsSeen = 0, lastValue = -1;
    w->clickButtonSave();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (alive && !alive->progressBar()->isHidden() && alive->progressBar()->value() != lastValue) {
                lastValue = alive->progressBar()->value();
                ++stepsSeen;
            }
            return !alive;
        },
        20000));
    StoreHooks::contactsDisplayOrder = nullptr;
    EXPECT_EQ(orderAsked, 1);
    EXPECT_GE(stepsSeen, 1);
    EXPECT_EQ(contacts().size(), 1500u);
    EntityContacts *last = nullptr;
    for (EntityContacts *c : contacts())
        if (c->lastName() == QLatin1String("Family1499"))
            last = c;
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->phone().size(), 1u);
    EXPECT_EQ(last->phone()[0]->number(), QStringLiteral("+1 555 2499"));
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_TRUE(store()
                    ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                           last->identifier(), ObjectStore::Look::HeldOnly)
                    .empty());
    QStringList rows;
    for (Record *row :
         store()->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, last->identifier()))
        rows << static_cast<EntitySearchIndex *>(row)->string();
    EXPECT_EQ(rows, (QStringList{"Given Family1499", "+1 555 2499"}));
    SearchCache *cache = SearchCache::of(store());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->listing(SearchCache::Contacts)->keys.size(), 1500u);
    EXPECT_NE(cache->texts(SearchCache::Contacts).text.find("family1499"), std::string::npos);
}

// The saves of a large import, its last one too, do not wait for the disk
// on the window's thread (the store's own thread syncs the log); the window
// ends once they are synced, so once it is gone every contact is on the
// disk, and the store opened again holds them all.
TEST_F(ImportContactsTest, ALargeImportsSavesLeaveTheDiskToTheStoresThread)
{
    StoreStacks::closeAll();
    std::optional<FailingVfs> vfs;
    vfs.emplace();
    ASSERT_NE(store(), nullptr);
    QByteArray text;
    for (int i = 0; i < 1500; ++i)
        text += card(QStringLiteral("Family%1").arg(i), QStringLiteral("Given"),
                     "TEL;TYPE=CELL:+1 555 " + QByteArray::number(1000 + i) + "\r\n");
    write(QStringLiteral("big.vcf"), text);
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    int saves = 0;
    const int token = store()->observeDidSave([&saves](const DidSaveInfo &) { ++saves; });
    const int syncsBefore = FailingVfs::logSyncsHere();
    done(w);
    store()->removeDidSaveObserver(token);
    EXPECT_GE(saves, 3);
    // None but the one SQLite makes itself when it starts the log over.
    EXPECT_LE(FailingVfs::logSyncsHere() - syncsBefore, 1) << saves << " saves";
    EXPECT_TRUE(store()->logSynced());
    EXPECT_FALSE(store()->hasChanges());

    StoreStacks::closeAll();
    vfs.reset();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(contacts().size(), 1500u);
}

// The disk filling up during a large import: the part's save fails and is
// told by the store, the import stops and says how many marked cards it
// never made; the contacts it made are kept and stored by the next save.
TEST_F(ImportContactsTest, AnImportStoppedByAFullDiskSaysHowManyWereNotImported)
{
    StoreStacks::closeAll();
    std::optional<FailingVfs> vfs;
    vfs.emplace();
    ASSERT_NE(store(), nullptr);
    const int cards = 1500;
    QByteArray text;
    for (int i = 0; i < cards; ++i)
        text += card(QStringLiteral("Family%1").arg(i), QStringLiteral("Given"));
    write(QStringLiteral("big.vcf"), text);
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    QStringList saveFailures;
    StoreHooks::saveFailed = [&](const StoreError &e) { saveFailures << e.message; };
    QList<AlertRequest> told;
    Alert::setAnswerer([&told](const AlertRequest &r) {
        told << r;
        return int(Alert::FirstButton);
    });
    // Full after the first part is on the disk.
    const int token =
        store()->observeDidSave([](const DidSaveInfo &) { FailingVfs::setFailure(FailingVfs::DiskFull); });
    done(w);
    store()->removeDidSaveObserver(token);
    StoreHooks::saveFailed = nullptr;
    ASSERT_FALSE(saveFailures.isEmpty());
    EXPECT_TRUE(saveFailures[0].contains(QStringLiteral("No space left on device")))
        << saveFailures[0].toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 2000));
    Alert::setAnswerer(nullptr);

    FailingVfs::setFailure(FailingVfs::None);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const int made = int(contacts().size());
    ASSERT_GT(made, 0);
    ASSERT_LT(made, cards);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, QStringLiteral("The import stopped"));
    EXPECT_TRUE(told[0].message.startsWith(
        QStringLiteral("%1 marked contacts were not imported").arg(QLocale().toString(cards - made))))
        << told[0].message.toStdString() << " (" << made << " made)";

    StoreStacks::closeAll();
    vfs.reset();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(int(contacts().size()), made);
}

// A full disk under an import whose photos cannot be written either: what
// the import says counts the contacts kept without the photo their card
// had, and a later import lists those as not yet present and adds each
// missing photo to the contact it matches.
TEST_F(ImportContactsTest, ContactsKeptWithoutTheirPhotosAreCountedAndALaterImportAddsThem)
{
    StoreStacks::closeAll();
    std::optional<FailingVfs> vfs;
    vfs.emplace();
    ASSERT_NE(store(), nullptr);
    const int cards = 1500;
    const QByteArray photo = "PHOTO;ENCODING=b;TYPE=PNG:" + png(Qt::red).toBase64() + "\r\n";
    QByteArray text;
    for (int i = 0; i < cards; ++i)
        text += card(QStringLiteral("Family%1").arg(i), QStringLiteral("Given"), photo);
    write(QStringLiteral("big.vcf"), text);
    // No room for a photo file: a file where the images folder belongs.
    QDir(IcloudManager::imageUrl()).removeRecursively();
    {
        QFile blocker(IcloudManager::imageUrl());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    StoreHooks::saveFailed = [](const StoreError &) {};
    QList<AlertRequest> told;
    Alert::setAnswerer([&told](const AlertRequest &r) {
        told << r;
        return int(Alert::FirstButton);
    });
    const int token =
        store()->observeDidSave([](const DidSaveInfo &) { FailingVfs::setFailure(FailingVfs::DiskFull); });
    done(w);
    store()->removeDidSaveObserver(token);
    StoreHooks::saveFailed = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 2000));
    FailingVfs::setFailure(FailingVfs::None);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const int made = int(contacts().size());
    ASSERT_GT(made, 0);
    ASSERT_LT(made, cards);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, QStringLiteral("The import stopped"));
    EXPECT_TRUE(told[0].message.contains(
        QStringLiteral("%1 contacts were stored without their photos").arg(QLocale().toString(made))))
        << told[0].message.toStdString() << " (" << made << " made)";

    // Room again.
    ASSERT_TRUE(QFile::remove(IcloudManager::imageUrl()));
    told.clear();
    auto *again = new ImportContactWindowController(root);
    listed(*again);
    EXPECT_TRUE(again->model()->present().isEmpty());
    again->clickButtonMarkAll();
    done(again);
    QTest::qWait(0);
    Alert::setAnswerer(nullptr);
    EXPECT_TRUE(told.isEmpty());
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(int(contacts().size()), cards);
    int withoutPhoto = 0;
    for (EntityContacts *c : contacts())
        withoutPhoto += c->photoName().isEmpty() || IcloudManager::photoPath(c->photoName()).isEmpty();
    EXPECT_EQ(withoutPhoto, 0);
    StoreStacks::closeAll();
    vfs.reset();
}

// The photo files an import writes are noted before its contacts are
// stored: an import ended as usual leaves no note; one killed part-way
// leaves its notes, and the next launch removes each noted file no record
// names and keeps those a stored contact names.
TEST_F(ImportContactsTest, PhotosOfAnImportKilledPartWayGoAtTheNextLaunch)
{
    write(QStringLiteral("a.vcf"), card(QStringLiteral("Lee"), QStringLiteral("Ann"),
                                        "PHOTO;ENCODING=b;TYPE=PNG:" + png(Qt::red).toBase64() + "\r\n"));
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();
    done(w);
    ASSERT_NE(contact(QStringLiteral("Ann")), nullptr);
    const QString kept = contact(QStringLiteral("Ann"))->photoName();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_FALSE(QFile::exists(ImportedPhotos::notesFile())) << "an import that ended forgets its notes";

    // Killed after writing a photo whose contact was never stored (and
    // after the one of a contact that was).
    const QString folder = IcloudManager::imageUrl();
    const auto orphan = IcloudManager::saveImageWithData(png(Qt::blue), QStringLiteral("orphan.png"));
    ASSERT_TRUE(orphan);
    ImportedPhotos::note(folder, kept);
    ImportedPhotos::note(folder, *orphan);
    ImportedPhotos::note(folder, QStringLiteral("../outside.png"));
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr); // the next launch
    EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + *orphan));
    EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + kept));
    EXPECT_FALSE(QFile::exists(ImportedPhotos::notesFile()));
}

// A part's save that comes while the store's log is being started over
// (the store's own thread holding the turn to write) is postponed: nothing
// is saved meanwhile and nothing is told; once the turn is free the import
// goes on and every contact is stored once.
TEST_F(ImportContactsTest, APartSavedWhileTheLogIsStartedOverIsSavedLater)
{
    QByteArray text;
    for (int i = 0; i < 1500; ++i)
        text += card(QStringLiteral("Family%1").arg(i), QStringLiteral("Given"));
    write(QStringLiteral("big.vcf"), text);
    std::vector<StoreError> told;
    StoreHooks::saveFailed = [&told](const StoreError &e) { told.push_back(e); };
    auto *w = new ImportContactWindowController(root);
    listed(*w);
    w->clickButtonMarkAll();

    WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*store());
    ASSERT_TRUE(copier);
    std::atomic<bool> held = false, release = false;
    std::thread holder([copier, &held, &release] {
        std::unique_lock turn = copier->writeTurn(true);
        held = true;
        for (int ms = 0; !release && ms < 10000; ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::yield();
    int saves = 0, savesWhileHeld = -1;
    const int token = store()->observeDidSave([&saves](const DidSaveInfo &) { ++saves; });
    QPointer<ImportContactWindowController> alive(w);
    QElapsedTimer sinceClick;
    w->clickButtonSave();
    sinceClick.start();
    const bool over = QTest::qWaitFor(
        [&] {
            // Held long enough for a part's save to come and wait.
            if (!release && alive && alive->progressBar()->value() > 0 && sinceClick.elapsed() > 300) {
                savesWhileHeld = saves;
                release = true;
            }
            return !alive;
        },
        20000);
    release = true;
    holder.join();
    store()->removeDidSaveObserver(token);
    StoreHooks::saveFailed = nullptr;
    ASSERT_TRUE(over);
    EXPECT_EQ(savesWhileHeld, 0);
    EXPECT_GE(saves, 2);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(contacts().size(), 1500u);
    EXPECT_FALSE(store()->hasChanges());
}

// Memory running out in an import, small (made at its end) or large (made
// and saved in parts), at points through its work: the import stops and
// says so, every contact it stored is whole (phone, e-mail and company with
// it) and saved, none half made, and nothing is left pending.
TEST_F(ImportContactsTest, AnImportOutOfMemoryStopsAndIsToldWithNothingHalfSaved)
{
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    const struct {
        int cards;
        size_t skip; // larger allocations of the import's own thread before the failing one
    } cases[] = {{40, 0}, {40, 1}, {40, 2}, {900, 0}, {900, 1}, {900, 3}, {900, 6}};
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cards << " cards, after " << c.skip);
        const QString family = QStringLiteral("Run%1x").arg(++run);
        QByteArray text;
        for (int i = 0; i < c.cards; ++i)
            text += card(family + QString::number(i), QStringLiteral("Given"),
                         "TEL;TYPE=CELL:+1 555 " + QByteArray::number(1000 + i) + "\r\nEMAIL:p" +
                             QByteArray::number(i) + "@example.org\r\nORG:Firm " + QByteArray::number(i % 7) +
                             "\r\n");
        write(QStringLiteral("book.vcf"), text);
        // Either the import tells, or (memory running out in a save) the store does.
        QList<AlertRequest> told;
        Alert::setAnswerer([&told](const AlertRequest &r) {
            told << r;
            return int(Alert::FirstButton);
        });
        auto *w = new ImportContactWindowController(root);
        listed(*w);
        w->clickButtonMarkAll();
        // The store reopened by the case before repairs its search rows in
        // steps on this thread; on a busy machine they would come in the
        // middle of the import and take the failure meant for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !SearchRowsRepair::running(store()); }, 60000));
        // Armed from inside the import: the name order is asked once as it begins.
        StoreHooks::contactsDisplayOrder = [&] {
            FailingAllocations::arm(c.skip, FailingAllocations::On::ThisThread, 16384);
            return 0;
        };
        // Memory running out inside a save is that save's failure, told by
        // the store; what it held stays pending, whole, for the next save.
        QStringList saveFailures;
        StoreHooks::saveFailed = [&](const StoreError &e) { saveFailures << e.message; };
        done(w);
        FailingAllocations::disarm();
        StoreHooks::contactsDisplayOrder = nullptr;
        StoreHooks::saveFailed = nullptr;
        ASSERT_TRUE(FailingAllocations::failed());
        if (saveFailures.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 20000));
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told[0].title, QStringLiteral("The import stopped"));
            EXPECT_TRUE(told[0].message.contains(QStringLiteral("ran out of memory")))
                << told[0].message.toStdString();
        } else {
            EXPECT_EQ(saveFailures,
                      QStringList{QStringLiteral("The changes could not be saved: Cannot allocate memory")});
            QTest::qWait(50);
            // The marked cards the stopped import never made, if any, are told.
            for (const AlertRequest &r : told) {
                EXPECT_EQ(r.title, QStringLiteral("The import stopped"));
                EXPECT_TRUE(r.message.contains(QStringLiteral("not imported"))) << r.message.toStdString();
            }
            EXPECT_LE(told.size(), 1);
            ASSERT_TRUE(DBWorker::saveContext().ok());
        }
        Alert::setAnswerer(nullptr);
        EXPECT_FALSE(store()->hasChanges());
        int stored = 0;
        for (EntityContacts *p : contacts()) {
            if (!p->lastName().startsWith(family))
                continue;
            ++stored;
            const int i = p->lastName().mid(family.size()).toInt();
            EXPECT_EQ(described(p), QStringLiteral("Given/%1%2 | org Firm %3 | tel +1 555 %4 (mobile) | mail "
                                                   "p%2@example.org (other)")
                                        .arg(family)
                                        .arg(i)
                                        .arg(i % 7)
                                        .arg(1000 + i));
        }
        if (saveFailures.isEmpty()) {
            EXPECT_LT(stored, c.cards);
            EXPECT_TRUE(
                told[0].message.contains(QStringLiteral("The %1 contacts imported before").arg(stored)))
                << told[0].message.toStdString();
        }
        // Stored whole, with the search rows of their texts.
        StoreStacks::closeAll();
        for (EntityContacts *p : contacts())
            if (p->lastName().startsWith(family))
                EXPECT_FALSE(store()
                                 ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                        p->identifier())
                                 .empty());
    }
}

// The import's notification brings the contacts it made sorted as the People
// list has them: merged into the contacts listed before, they are what a
// full sort of every contact lists, for a small import (made at its end)
// and a large one (sorted on a thread of its own while its last parts are
// saved), in either name order.
TEST_F(ImportContactsTest, TheContactsMadeComeSortedForTheLists)
{
    // Every marked card is found again: nothing to tell.
    ScriptedAlerts alerts;
    for (const auto &[order, cards] : {std::pair{0, 40}, {0, 700}, {1, 40}, {1, 700}}) {
        SCOPED_TRACE(QStringLiteral("order %1, %2 cards").arg(order).arg(cards).toStdString());
        StoreHooks::contactsDisplayOrder = [order] { return order; };
        for (EntityContacts *c : contacts())
            store()->deleteRecord(c);
        for (const char *name : {"Zora", "Ann", "Given3"}) {
            auto *c = store()->create<EntityContacts>();
            c->setFirstName(QString::fromLatin1(name));
            c->setLastName(QStringLiteral("Family"));
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const std::vector<EntityContacts *> before = DBWorker::allDelegateds();
        QByteArray text;
        for (int i = 0; i < cards; ++i)
            // Repeated and reversed names, a name alone.
            text += i % 9 == 0 ? card(QString(), QStringLiteral("Solo%1").arg(i % 4))
                               : card(QStringLiteral("Family%1").arg(cards - i),
                                      QStringLiteral("Given%1").arg(i % 7));
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        write(QStringLiteral("book.vcf"), text);
        std::optional<std::vector<EntityContacts *>> merged;
        QObject listener;
        NotificationCenter::defaultCenter().observe(
            QStringLiteral("CoreDataAddNewContact"), &listener, [&](const Notification &n) {
                if (const auto *added = n.objectAs<const ContactOrder::Keys>())
                    merged = ContactOrder::merged(before, *added, store()->all<EntityContacts>().size());
            });
        auto *w = new ImportContactWindowController(root);
        listed(*w);
        w->clickButtonMarkAll();
        done(w);
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->size(), contacts().size());
        EXPECT_EQ(*merged, DBWorker::allDelegateds());
    }
    StoreHooks::contactsDisplayOrder = nullptr;
}
