/*
 * Replaces a default C locale with en_US, leaving others alone.
 */
#include "platform/FormatLocale.h"

#include <QLocale>

void FormatLocale::apply()
{
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
