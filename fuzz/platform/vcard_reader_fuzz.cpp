// Reads mutated vCard text. Reading never crashes; every contact it gives
// has an identifier, and a photo it keeps decodes as an image.
#include "FuzzSupport.h"

#include "platform/contacts/VCardReader.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdint>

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
    return 0;
}
