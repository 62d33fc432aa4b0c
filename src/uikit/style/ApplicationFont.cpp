#include "uikit/style/ApplicationFont.h"

#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <thread>

namespace
{
// Never destroyed: a run that ends without the application's destructor
// (a quick exit) leaves it as it is.
std::thread *g_readingFonts = nullptr;
} // namespace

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
    if (!g_readingFonts) {
        g_readingFonts = new std::thread([] { QFontDatabase::families(); });
        qAddPostRoutine([] {
            if (g_readingFonts->joinable())
                g_readingFonts->join();
        });
    }
    QApplication::setFont(font());
}
