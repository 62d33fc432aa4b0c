/*
 * Keeps four faces in one constant table of font files, style names and weights, and builds QFont
 * objects from it. font() and isAvailable() both go through registerFonts() first, which does its
 * work once per process, so callers need no set-up call beyond a running QGuiApplication, which
 * the font database requires. The accessors named by face and size are font() with fixed arguments
 * and share that first-use registration.
 */
#include "uikit/style/QMFont.h"

#include <QFontDatabase>
#include <QStandardPaths>
#include <mutex>

namespace {

// One row per face. The style is compared as an exact string with the style names the font
// database reports, so it must be spelled as the font spells it: "Semi Bold" has a space although
// the file name has none.
struct FaceFile {
    QMFont::Face face;
    const char *file;
    const char *style;
    QFont::Weight weight;
    const char *name;
};

constexpr FaceFile kFaces[] = {
    {QMFont::Face::Regular, "InterDisplay-Regular.otf", "Regular", QFont::Normal, "SFUIDisplay-Regular"},
    {QMFont::Face::Medium, "InterDisplay-Medium.otf", "Medium", QFont::Medium, "SFUIDisplay-Medium"},
    {QMFont::Face::Light, "InterDisplay-Light.otf", "Light", QFont::Light, "SFUIDisplay-Light"},
    {QMFont::Face::Semibold, "InterDisplay-SemiBold.otf", "Semi Bold", QFont::DemiBold,
     "SFUIDisplay-Semibold"},
};

const FaceFile &faceFile(QMFont::Face face)
{
    for (const FaceFile &f : kFaces) {
        if (f.face == face)
            return f;
    }
    // A value without a row gets the first entry, so the returned reference is valid for any
    // input; Regular has to stay first for this fallback to hold.
    return kFaces[0];
}

// Written inside the call_once below and read after it returns, so threads racing on first use see
// the finished result.
bool g_registered = false;

} // namespace

QString QMFont::family() { return QStringLiteral("Inter Display"); }

bool QMFont::registerFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // One failing face does not end the loop: the others are still registered, and the false
        // result is kept for later calls without a new attempt.
        bool all = true;
        // A face the system's fonts already hold (fonts-inter installed where
        // fontconfig looks) is used as it is: registering its file again costs
        // a full read of the face and a rebuild of the font list at launch.
        const QStringList installed = QFontDatabase::styles(family());
        for (const FaceFile &f : kFaces) {
            if (installed.contains(QLatin1String(f.style)))
                continue;
            const QString relative = QStringLiteral("fonts/opentype/inter/") + QLatin1String(f.file);
            QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
            if (path.isEmpty())
                path = QStringLiteral("/usr/share/") + relative;
            // A negative id means the file could not be loaded, which is also how a file missing
            // from the fallback path shows up.
            if (QFontDatabase::addApplicationFont(path) < 0)
                all = false;
        }
        g_registered = all;
    });
    return g_registered;
}

bool QMFont::isAvailable(Face face)
{
    registerFonts();
    // Asks the database about this one face instead of using the overall result: Medium can be
    // available even when a missing Light made registerFonts() return false.
    return QFontDatabase::styles(family()).contains(QLatin1String(faceFile(face).style));
}

QFont QMFont::font(Face face, int pixelSize)
{
    registerFonts();
    const FaceFile &f = faceFile(face);
    QFont font(family());
    // The style name selects the exact face; the weight set next gives Qt something to match by
    // when no face of that name is found.
    font.setStyleName(QLatin1String(f.style));
    font.setWeight(f.weight);
    // Pixels, unlike points, do not scale with the screen's DPI; the size must be above zero.
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString QMFont::faceName(Face face) { return QLatin1String(faceFile(face).name); }

QFont QMFont::SFUIDisplayRegular24() { return font(Face::Regular, 24); }
QFont QMFont::SFUIDisplayRegular22() { return font(Face::Regular, 22); }
QFont QMFont::SFUIDisplayRegular14() { return font(Face::Regular, 14); }
QFont QMFont::SFUIDisplayRegular13() { return font(Face::Regular, 13); }
QFont QMFont::SFUIDisplayRegular12() { return font(Face::Regular, 12); }
QFont QMFont::SFUIDisplayRegular11() { return font(Face::Regular, 11); }
QFont QMFont::SFUIDisplayRegular10() { return font(Face::Regular, 10); }
QFont QMFont::SFUIDisplayRegular9() { return font(Face::Regular, 9); }
QFont QMFont::SFUIDisplayRegular8() { return font(Face::Regular, 8); }
QFont QMFont::SFUIDisplayMedium24() { return font(Face::Medium, 24); }
QFont QMFont::SFUIDisplayMedium20() { return font(Face::Medium, 20); }
QFont QMFont::SFUIDisplayMedium16() { return font(Face::Medium, 16); }
QFont QMFont::SFUIDisplayMedium14() { return font(Face::Medium, 14); }
QFont QMFont::SFUIDisplayMedium13() { return font(Face::Medium, 13); }
QFont QMFont::SFUIDisplayMedium12() { return font(Face::Medium, 12); }
QFont QMFont::SFUIDisplayMedium11() { return font(Face::Medium, 11); }
QFont QMFont::SFUIDisplayMedium10() { return font(Face::Medium, 10); }
QFont QMFont::SFUIDisplayMedium9() { return font(Face::Medium, 9); }
QFont QMFont::SFUIDisplayMedium8() { return font(Face::Medium, 8); }
QFont QMFont::SFUIDisplayLight36() { return font(Face::Light, 36); }
QFont QMFont::SFUIDisplayLight20() { return font(Face::Light, 20); }
QFont QMFont::SFUIDisplayLight18() { return font(Face::Light, 18); }
QFont QMFont::SFUIDisplayLight14() { return font(Face::Light, 14); }
QFont QMFont::SFUIDisplayLight12() { return font(Face::Light, 12); }
QFont QMFont::SFUIDisplayLight10() { return font(Face::Light, 10); }
QFont QMFont::SFUIDisplaySemibold14() { return font(Face::Semibold, 14); }
QFont QMFont::SFUIDisplaySemibold12() { return font(Face::Semibold, 12); }
