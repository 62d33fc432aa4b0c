#pragma once

#include <QFont>
#include <QString>

// The four display faces of the interface, mapped to Inter Display (Debian's
// fonts-inter: the system's where fontconfig finds them, else registered
// with the application once, on first use) at pixel sizes, so that text
// measures the same on every machine. One accessor per face and size the
// screens use; there are no others.
class QMFont {
public:
    enum class Face { Regular, Medium, Light, Semibold };

    // The family every face maps to.
    static QString family();
    // Makes the Inter Display faces available (once): those the system's
    // fonts lack are registered with the application. Returns false when a
    // face could not be found.
    static bool registerFonts();
    // Whether the face is available to the application.
    static bool isAvailable(Face face);
    // The face at a pixel size.
    static QFont font(Face face, int pixelSize);
    // The face's name as the screens knew it ("SFUIDisplay-Regular", ...).
    static QString faceName(Face face);

    static QFont SFUIDisplayRegular24();
    static QFont SFUIDisplayRegular22();
    static QFont SFUIDisplayRegular14();
    static QFont SFUIDisplayRegular13();
    static QFont SFUIDisplayRegular12();
    static QFont SFUIDisplayRegular11();
    static QFont SFUIDisplayRegular10();
    static QFont SFUIDisplayRegular9();
    static QFont SFUIDisplayRegular8();
    static QFont SFUIDisplayMedium24();
    static QFont SFUIDisplayMedium20();
    static QFont SFUIDisplayMedium16();
    static QFont SFUIDisplayMedium14();
    static QFont SFUIDisplayMedium13();
    static QFont SFUIDisplayMedium12();
    static QFont SFUIDisplayMedium11();
    static QFont SFUIDisplayMedium10();
    static QFont SFUIDisplayMedium9();
    static QFont SFUIDisplayMedium8();
    static QFont SFUIDisplayLight36();
    static QFont SFUIDisplayLight20();
    static QFont SFUIDisplayLight18();
    static QFont SFUIDisplayLight14();
    static QFont SFUIDisplayLight12();
    static QFont SFUIDisplayLight10();
    static QFont SFUIDisplaySemibold14();
    static QFont SFUIDisplaySemibold12();
};
