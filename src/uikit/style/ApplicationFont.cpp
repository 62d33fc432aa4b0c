#include "uikit/style/ApplicationFont.h"

#include "platform/BesideLaunch.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QFontDatabase>

QFont ApplicationFont::font()
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void ApplicationFont::install()
{
    // The system's font list (some milliseconds of fontconfig) is read on a
    // thread of its own while the launch goes on: the display faces are
    // registered where the first screen asks for them, and anything that
    // looks a font up before waits for the list (the font database is one
    // for all threads, behind its own lock).
    static bool reading = false;
    if (!reading) {
        reading = true;
        BesideLaunch::start([] { QFontDatabase::families(); });
    }
    QApplication::setFont(font());
}
