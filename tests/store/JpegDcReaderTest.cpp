// The eighth-size JPEG reader against the JPEG library itself: files the
// library writes (every sampling, restart interval and table kind a camera
// or an editor uses), read at 1/8 by the library with the settings Qt's
// reader uses, must come out pixel for pixel alike, however the scan is cut
// between the two threads. Files it does not read give a null picture, and a
// damaged file gives either nothing or exactly what the library makes of it.
#include "store/IcloudManager.h"
#include "store/JpegDcReader.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <jpeglib.h>

namespace
{

struct Written {
    int width = 0, height = 0;
    int h = 2, v = 2; // the luma's sampling factors
    bool grey = false;
    int quality = 85;
    int restartUnits = 0;
    bool optimize = false;
    bool progressive = false;
    bool arithmetic = false;
};

struct ErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1);
}

void silent(j_common_ptr, int) {}

// Busy content: smooth ramps, hard edges and noise, so that blocks carry
// many AC coefficients of every size.
QImage content(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(64));
            const bool edge = ((x / 37) + (y / 23)) % 3 == 0;
            line[3 * x] = uchar((x * 255 / std::max(1, width - 1) + noise) & 255);
            line[3 * x + 1] = uchar(edge ? 250 - noise : (y * 255 / std::max(1, height - 1)));
            line[3 * x + 2] = uchar(((x ^ y) & 0x3F) * 4 + noise / 8);
        }
    }
    return image;
}

QByteArray write(const Written &w, quint32 seed = 1)
{
    const QImage image = content(w.width, w.height, seed);
    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jumpOut;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        free(out);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(w.width);
    info.image_height = JDIMENSION(w.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (w.grey)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, w.quality, TRUE);
    if (!w.grey) {
        info.comp_info[0].h_samp_factor = w.h;
        info.comp_info[0].v_samp_factor = w.v;
    }
    info.restart_in_rows = 0;
    info.restart_interval = JDIMENSION(w.restartUnits);
    info.optimize_coding = w.optimize ? TRUE : FALSE;
    info.arith_code = w.arithmetic ? TRUE : FALSE;
    if (w.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    free(out);
    return bytes;
}

// What the library gives at an eighth with Qt's reader's settings (the
// accurate transform, fancy upsampling asked for), or null where it fails.
QImage libraryEighth(const QByteArray &bytes)
{
    jpeg_decompress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jumpOut;
    error.mgr.emit_message = silent;
    QImage image;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    const bool grey = info.num_components == 1;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height),
                   grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    std::vector<uchar> row(info.output_width * 3);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {grey ? image.scanLine(y) : row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        if (!grey) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < int(info.output_width); ++x)
                line[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

QImage eighth(const QByteArray &bytes, int threads, double split = 0.5)
{
    JpegDcReader::Options options;
    options.threads = threads;
    options.split = split;
    return JpegDcReader::read(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), options);
}

// Where two pictures first differ, for the failure message.
std::string firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return "size or format differs";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(a.pixel(x, y)) + " against " + std::to_string(b.pixel(x, y));
    return "none";
}

struct Case {
    const char *name;
    Written file;
};

class JpegDcReaderFiles : public ::testing::TestWithParam<Case>
{
};

TEST_P(JpegDcReaderFiles, ReadLikeTheLibraryWhereverTheScanIsCut)
{
    const Case &c = GetParam();
    const QByteArray bytes = write(c.file);
    ASSERT_FALSE(bytes.isEmpty());
    const QImage expected = libraryEighth(bytes);
    ASSERT_FALSE(expected.isNull());
    const QImage alone = eighth(bytes, 1);
    ASSERT_FALSE(alone.isNull());
    EXPECT_EQ(alone, expected) << firstDifference(alone, expected);
    for (const double split : {0.02, 0.13, 0.31, 0.5, 0.5001, 0.77, 0.98}) {
        const QImage two = eighth(bytes, 2, split);
        ASSERT_FALSE(two.isNull()) << "split " << split;
        EXPECT_EQ(two, expected) << "split " << split << ": " << firstDifference(two, expected);
    }
    EXPECT_EQ(JpegDcReader::eighthSize(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size())),
              expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegDcReaderFiles,
    ::testing::Values(
        Case{"Chroma420", {1001, 753, 2, 2}}, Case{"Chroma422", {1001, 753, 2, 1}},
        Case{"Chroma444", {1001, 753, 1, 1}}, Case{"Grey", {1001, 753, 1, 1, true}},
        Case{"OnePixel", {1, 1, 2, 2}}, Case{"NarrowAndOdd", {17, 9, 2, 2}}, Case{"OneBlockHigh", {640, 8, 2, 2}},
        Case{"ExactUnits", {1024, 768, 2, 2}}, Case{"FinestQuality", {640, 480, 2, 2, false, 100}},
        Case{"CoarsestQuality", {640, 480, 2, 2, false, 1}}, Case{"OptimizedTables", {1001, 753, 2, 2, false, 85, 0, true}},
        Case{"RestartEveryUnit", {641, 479, 2, 2, false, 85, 1}}, Case{"RestartEverySeven", {1001, 753, 2, 2, false, 85, 7}},
        Case{"RestartPerRow422", {1001, 753, 2, 1, false, 85, 63}},
        Case{"RestartGrey", {1001, 753, 1, 1, true, 85, 5}}, Case{"Large", {2400, 1800, 2, 2, false, 92}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Phones append other pictures after the picture's end (a depth map, a
// second size): the second thread begins within the picture's own scan.
TEST(JpegDcReader, APictureFollowedByAnotherIsReadAsTheLibraryReadsIt)
{
    const QByteArray first = write({1001, 753, 2, 2});
    const QByteArray bytes = first + write({1600, 1200, 2, 1}, 9);
    const QImage expected = libraryEighth(bytes);
    ASSERT_EQ(expected, libraryEighth(first));
    for (const double split : {0.1, 0.3, 0.5, 0.9})
        EXPECT_EQ(eighth(bytes, 2, split), expected) << "split " << split;
}

TEST(JpegDcReader, LeavesToTheLibraryWhatItDoesNotRead)
{
    struct Refused {
        const char *name;
        Written file;
    };
    const Refused cases[] = {
        {"progressive", {640, 480, 2, 2, false, 85, 0, false, true}},
        {"arithmetic", {640, 480, 2, 2, false, 85, 0, false, false, true}},
        {"luma 4:1:1", {640, 480, 4, 1}},
        {"luma 1x2", {640, 480, 1, 2}},
    };
    for (const Refused &c : cases) {
        const QByteArray bytes = write(c.file);
        if (bytes.isEmpty())
            continue; // a library built without it
        EXPECT_TRUE(eighth(bytes, 1).isNull()) << c.name;
        EXPECT_TRUE(eighth(bytes, 2).isNull()) << c.name;
    }
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\xFF\xD8"), QByteArray("\xFF\xD8\xFF\xD9"),
                                    QByteArray("GIF89a"), QByteArray(100, '\xFF')})
        EXPECT_TRUE(eighth(bytes, 2).isNull()) << bytes.toHex().toStdString();
}

// Damage anywhere gives no picture or the library's own: the reader never
// shows what the library would not. The reference is the library's plain
// transforms, in a process of its own that turns its vector code off before
// its first use: on damaged data the coefficients can leave the range its
// vector 2x2 transform computes in, and that one then differs from its own
// plain code (on whole files the two agree, as the cases above show).
TEST(JpegDcReaderDeathTest, ADamagedFileGivesNothingOrWhatTheLibraryMakesOfIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("JSIMD_FORCENONE", "1");
            int wrong = 0;
            for (const int restart : {0, 4}) {
                const QByteArray whole = write({800, 600, 2, 2, false, 85, restart});
                QRandomGenerator random(7 + restart);
                for (int round = 0; round < 60 && !whole.isEmpty(); ++round) {
                    QByteArray bytes = whole;
                    if (round % 3 == 0) {
                        bytes.truncate(qsizetype(random.bounded(quint32(whole.size()))));
                    } else {
                        for (int k = 0; k < 1 + round % 4; ++k) {
                            const auto at = qsizetype(random.bounded(quint32(whole.size())));
                            bytes[at] = char(bytes[at] ^ char(1 << random.bounded(8)));
                        }
                    }
                    const QImage expected = libraryEighth(bytes);
                    for (const int threads : {1, 2}) {
                        const QImage got = eighth(bytes, threads, 0.2 + 0.01 * round);
                        if (!got.isNull() && got != expected) {
                            ++wrong;
                            fprintf(stderr, "restart %d round %d threads %d: %s\n", restart, round, threads,
                                    expected.isNull() ? "the library refuses it"
                                                      : firstDifference(got, expected).c_str());
                        }
                    }
                }
            }
            std::_Exit(wrong == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JpegDcReader, ReadsAFileAndRefusesOneGoneOrCutShort)
{
    QTemporaryDir dir;
    const QByteArray bytes = write({1200, 900, 2, 2});
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_EQ(JpegDcReader::read(path), libraryEighth(bytes));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.left(bytes.size() / 2));
    file.close();
    EXPECT_TRUE(JpegDcReader::read(path).isNull());
    EXPECT_TRUE(JpegDcReader::read(dir.filePath(QStringLiteral("gone.jpg"))).isNull());
}

TEST(JpegDcReader, RefusesMorePixelsThanAllowed)
{
    const QByteArray bytes = write({800, 600, 2, 2});
    JpegDcReader::Options options;
    options.maxPixels = 100 * 75 - 1;
    EXPECT_TRUE(JpegDcReader::read(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), options)
                    .isNull());
    options.maxPixels = 100 * 75;
    EXPECT_EQ(JpegDcReader::read(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), options)
                  .size(),
              QSize(100, 75));
}

// A photo shown small is read by the eighth-size reader where Qt's reader
// would decode only DC values, and comes out as Qt's reader gives it.
TEST(JpegDcReader, APhotoShownSmallIsWhatQtsReaderGives)
{
    QTemporaryDir dir;
    const Written files[] = {{2400, 1800, 2, 2}, {2001, 1503, 2, 1, false, 85, 9}, {1600, 1200, 1, 1, true}};
    int n = 0;
    for (const Written &w : files) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(n++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(write(w));
        file.close();
        ASSERT_FALSE(JpegDcReader::read(path).isNull());
        // From well under an eighth to just over it, where Qt's reader
        // decodes at a quarter instead.
        for (const QSize cover : {QSize(60, 60), QSize(180, 180), QSize(w.width / 8, w.height / 8),
                                  QSize(w.width / 7, w.height / 7), QSize(400, 100)}) {
            QImageReader qt(path);
            const QSize covering =
                QSize(w.width, w.height).scaled(cover, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
            qt.setScaledSize(covering);
            const QImage expected = qt.read();
            ASSERT_FALSE(expected.isNull());
            const QImage got = IcloudManager::readPictureCovering(path, cover);
            EXPECT_EQ(got.format(), expected.format());
            EXPECT_EQ(got, expected) << path.toStdString() << " " << cover.width() << "x" << cover.height() << ": "
                                     << firstDifference(got, expected);
        }
    }
}

} // namespace
