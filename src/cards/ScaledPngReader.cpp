#include "cards/ScaledPngReader.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace
{
// Frees libpng's reading state on every way out, a longjmp's included.
struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Where libpng reads from and what stopped it: plain data, as libpng
// jumps out of the functions that fill it.
struct PngSource {
    QFile *file = nullptr;
    bool cutShort = false;
    char error[200] = {};
};

void readPngBytes(png_structp png, png_bytep data, size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (source->file->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length)) {
        source->cutShort = true;
        png_error(png, "cut short");
    }
}

void onPngError(png_structp png, png_const_charp message)
{
    auto *source = static_cast<PngSource *>(png_get_error_ptr(png));
    qstrncpy(source->error, message, sizeof source->error);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

struct PngHeader {
    quint32 width = 0;
    quint32 height = 0;
    bool interlaced = false;
    bool alpha = false;
};

// The running sums of the output row being filled: each source pixel adds
// its alpha and its colour times its alpha to the output column it falls
// in (alpha-weighted, so a transparent pixel's colour counts for nothing).
struct PngAveraging {
    quint32 width = 0;
    quint32 height = 0;
    int keptHeight = 0;
    bool alpha = false;
    quint32 keptWidth = 0;
    png_bytep row = nullptr;
    quint64 *sums = nullptr; // four an output column: red, green, blue, alpha
    // The first source column of each output column, and the width after
    // the last.
    const quint32 *columnStart = nullptr;
    QImage *out = nullptr;
    const std::atomic_bool *stop = nullptr;
    bool stopped = false;
};

// Reads the header and asks for 8-bit RGBA rows whatever the file holds.
// No object with a destructor lives in a frame libpng may jump out of.
bool readPngHeader(png_structp png, png_infop info, PngHeader *header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    header->alpha =
        (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png); // palette and grey under 8 bits, a transparent colour to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == size_t(header->width) * 4;
}

void addPngRow(const PngAveraging &a)
{
    const png_bytep row = a.row;
    for (quint32 column = 0; column < a.keptWidth; ++column) {
        quint64 red = 0, green = 0, blue = 0, alpha = 0;
        const png_bytep end = row + 4 * a.columnStart[column + 1];
        if (a.alpha) {
            for (png_bytep pixel = row + 4 * a.columnStart[column]; pixel != end; pixel += 4) {
                red += pixel[0] * pixel[3];
                green += pixel[1] * pixel[3];
                blue += pixel[2] * pixel[3];
                alpha += pixel[3];
            }
        } else {
            // Opaque: every weight is 255.
            for (png_bytep pixel = row + 4 * a.columnStart[column]; pixel != end; pixel += 4) {
                red += pixel[0];
                green += pixel[1];
                blue += pixel[2];
            }
            red *= 255;
            green *= 255;
            blue *= 255;
            alpha = 255 * quint64(a.columnStart[column + 1] - a.columnStart[column]);
        }
        quint64 *sum = a.sums + 4 * column;
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
        sum[3] += alpha;
    }
}

void writePngBand(const PngAveraging &a, int band, quint32 rows)
{
    auto *line = reinterpret_cast<QRgb *>(a.out->scanLine(band));
    for (int x = 0; x < a.out->width(); ++x) {
        quint64 *sum = a.sums + 4 * x;
        const quint64 count = quint64(a.columnStart[x + 1] - a.columnStart[x]) * rows;
        const quint64 alpha = sum[3];
        const auto mean = [&](int c) { return alpha ? int((sum[c] + alpha / 2) / alpha) : 0; };
        const int meanAlpha = int((alpha + count / 2) / count);
        line[x] = a.alpha ? qRgba(mean(0), mean(1), mean(2), meanAlpha) : qRgb(mean(0), mean(1), mean(2));
        std::fill(sum, sum + 4, 0);
    }
}

bool readPngRows(png_structp png, PngAveraging *a)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    quint32 rows = 0; // in the band being summed
    int band = 0;
    for (quint32 y = 0; y < a->height; ++y) {
        if (a->stop && a->stop->load(std::memory_order_relaxed)) {
            a->stopped = true;
            return false;
        }
        png_read_row(png, a->row, nullptr);
        addPngRow(*a);
        ++rows;
        const int next = y + 1 < a->height ? int(quint64(y + 1) * a->keptHeight / a->height) : a->keptHeight;
        if (next != band) {
            writePngBand(*a, band, rows);
            band = next;
            rows = 0;
        }
    }
    // A file cut after its picture data is still cut.
    png_read_end(png, nullptr);
    return true;
}
} // namespace

ScaledPngReader::Result ScaledPngReader::read(const QString &path, const QSize &size,
                                              const std::atomic_bool *stop)
{
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    PngSource source;
    source.file = &file;
    const auto failed = [&] {
        result.outcome = source.cutShort ? Outcome::CutShort : Outcome::Unreadable;
        result.error = QString::fromUtf8(source.error);
        return result;
    };
    PngReadState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
    if (!state.png)
        return failed();
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        return failed();
    png_set_read_fn(state.png, &source, readPngBytes);
    png_set_user_limits(state.png, kMostSide, kMostSide);

    PngHeader header;
    if (!readPngHeader(state.png, state.info, &header))
        return failed();
    if (header.interlaced) {
        result.outcome = Outcome::Interlaced;
        return result;
    }
    if (qint64(header.width) * header.height > kMostPixels) {
        result.outcome = Outcome::TooManyPixels;
        return result;
    }

    const QSize kept = size.boundedTo(QSize(int(header.width), int(header.height))).expandedTo(QSize(1, 1));
    QImage out(kept, header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<png_byte> row(size_t(header.width) * 4);
    std::vector<quint64> sums(size_t(kept.width()) * 4);
    // Source column x falls in output column x * kept / width.
    std::vector<quint32> columnStart(size_t(kept.width()) + 1);
    for (int column = 0; column <= kept.width(); ++column)
        columnStart[column] = quint32((quint64(column) * header.width + kept.width() - 1) / kept.width());
    PngAveraging averaging;
    averaging.width = header.width;
    averaging.height = header.height;
    averaging.keptHeight = kept.height();
    averaging.alpha = header.alpha;
    averaging.row = row.data();
    averaging.sums = sums.data();
    averaging.keptWidth = quint32(kept.width());
    averaging.columnStart = columnStart.data();
    averaging.out = &out;
    averaging.stop = stop;
    if (!readPngRows(state.png, &averaging)) {
        if (averaging.stopped) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        return failed();
    }
    result.outcome = Outcome::Read;
    result.picture = out;
    return result;
}
