// Reads mutated vCard text. Reading never crashes; every contact it gives
// has an identifier, and a photo it keeps decodes as an image; every card
// begun is a contact, a group or a cut card; and the text given in pieces
// (as a file streams in) reads as the whole text does.
#include "FuzzSupport.h"

#include "platform/contacts/VCardReader.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdint>

namespace
{
bool sameContacts(const QList<SystemContact> &a, const QList<SystemContact> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].identifier != b[i].identifier || a[i].givenName != b[i].givenName ||
            a[i].familyName != b[i].familyName || a[i].organizationName != b[i].organizationName ||
            a[i].phoneNumbers != b[i].phoneNumbers || a[i].emailAddresses != b[i].emailAddresses ||
            a[i].urlAddresses != b[i].urlAddresses || a[i].postalAddresses != b[i].postalAddresses ||
            a[i].imageData != b[i].imageData)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzSetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const VCardReader::Result result = VCardReader::read(input, QStringLiteral("fuzz.vcf"));
    for (const SystemContact &c : result.contacts) {
        FUZZ_CHECK(!c.identifier.isEmpty(), QString::fromLatin1(input.toBase64()));
        FUZZ_CHECK(c.imageData.isEmpty() || !QImage::fromData(c.imageData).isNull(),
                   QString::fromLatin1(input.toBase64()));
    }
    FUZZ_CHECK(result.cards == result.contacts.size() + result.groups.size() + result.cutCards.size(),
               QString::fromLatin1(input.toBase64()));

    // Pieces of a length the first byte picks.
    const qsizetype piece = 1 + (size ? qsizetype(data[0] % 13) : 0);
    VCardReader reader(QStringLiteral("fuzz.vcf"));
    for (qsizetype at = 0; at < input.size(); at += piece)
        reader.addData(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at)));
    const VCardReader::Result pieces = reader.finish();
    FUZZ_CHECK(pieces.cards == result.cards && pieces.cutCards == result.cutCards &&
                   pieces.groups.size() == result.groups.size() &&
                   sameContacts(pieces.contacts, result.contacts),
               QString::fromLatin1(input.toBase64()));
    return 0;
}
