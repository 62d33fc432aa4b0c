/*
 * Joins the present parts of a placemark into one address line, from the widest to the narrowest.
 */
#include "platform/geo/Placemark.h"

namespace
{
bool present(const QString &text)
{
    return !text.isEmpty();
}
} // namespace

std::optional<QString> Placemark::addressText(const Placemark &p)
{
    QString text;
    if (present(p.country)) {
        text = p.country;
        if (present(p.administrativeArea))
            text += QStringLiteral(", ") + p.administrativeArea;
    } else if (present(p.ocean)) {
        // The administrative area counts only with a country; beside an ocean it is left out.
        text = p.ocean;
    } else {
        return std::nullopt;
    }
    for (const QString *part : {&p.locality, &p.thoroughfare, &p.subThoroughfare})
        if (present(*part))
            text += QStringLiteral(", ") + *part;
    return text;
}
