// Reads mutated heads of JPEG files for the Exif thumbnail. Reading never
// crashes nor reads outside the bytes; a thumbnail found is a run of those
// bytes, found alike when more of the file follows; and a thumbnail put in
// a file by withThumbnail is found again whole.
#include "FuzzSupport.h"

#include "store/EmbeddedThumbnail.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray found = EmbeddedThumbnail::find(input);
    if (!found.isEmpty()) {
        FUZZ_CHECK(input.contains(found), QString::fromLatin1(input.toBase64()));
        FUZZ_CHECK(EmbeddedThumbnail::find(input + QByteArray(64, '\xFF')) == found,
                   QString::fromLatin1(input.toBase64()));
    }
    // A thumbnail of fewer than four bytes holds no picture: not looked for.
    if (input.startsWith("\xFF\xD8") && input.size() >= 4) {
        const QByteArray file =
            EmbeddedThumbnail::withThumbnail(QByteArray("\xFF\xD8\xFF\xD9", 4), input, int(size % 9));
        if (!file.isEmpty())
            FUZZ_CHECK(EmbeddedThumbnail::find(file) == input, QString::fromLatin1(input.toBase64()));
    }
    return 0;
}
