// Reads mutated JPEG files at an eighth. Reading never crashes nor reads
// outside the bytes, and two threads give what one gives, wherever the
// second begins (the last byte places it): the same picture or none.
#include "FuzzSupport.h"

#include "store/JpegDcReader.h"

#include <QGuiApplication>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzSetUp();
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    JpegDcReader::Options one;
    one.threads = 1;
    one.maxPixels = 1 << 20;
    const QImage alone = JpegDcReader::read(data, size, one);
    JpegDcReader::Options two = one;
    two.threads = 2;
    two.split = size ? data[size - 1] / 256.0 : 0.5;
    const QImage both = JpegDcReader::read(data, size, two);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    FUZZ_CHECK(alone == both, QString::fromLatin1(input.toBase64()));
    if (!alone.isNull())
        FUZZ_CHECK(alone.size() == JpegDcReader::eighthSize(data, size), QString::fromLatin1(input.toBase64()));
    return 0;
}
