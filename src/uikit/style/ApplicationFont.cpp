#include "uikit/style/ApplicationFont.h"

#include "uikit/style/QMFont.h"

#include <QApplication>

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
    QMFont::registerFonts();
    QApplication::setFont(font());
}
