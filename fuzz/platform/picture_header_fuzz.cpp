// Judges mutated pictures by their headers. Judging never crashes nor reads
// outside the bytes; a JPEG judged fit has between one scan and the cap,
// and the same bytes cut before their last byte are never judged fit.
#include "FuzzSupport.h"

#include "platform/PictureReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const PictureReader::Header header = PictureReader::inspect(input);
    if (header.verdict == PictureReader::Verdict::Fit && header.format == "jpeg") {
        FUZZ_CHECK(header.scans >= 1 && header.scans <= PictureReader::kMostScans,
                   QString::fromLatin1(input.toBase64()));
        // Its end marker is its last two bytes or comes before them.
        const PictureReader::Header cut = PictureReader::inspect(input.left(input.indexOf("\xFF\xD9") + 1));
        FUZZ_CHECK(cut.verdict != PictureReader::Verdict::Fit || input.indexOf("\xFF\xD9") < 0,
                   QString::fromLatin1(input.toBase64()));
    }
    return 0;
}
