#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The outward links of the typed item rows: what a phone number, an e-mail
// address or a web address opens. nullopt when the text gives no link that
// is safe to hand to the desktop.
namespace CardLinks
{
// "tel:" with one leading "+" kept and the decimal digits of any script as
// ASCII; every other character dropped. An extension at the end ("ext. 12",
// "x12", "#12", ";ext=12") follows as ";ext=12" (RFC 3966). No digit before
// it: nullopt.
std::optional<QUrl> phone(const QString &text);
// "mailto:" with the whole text encoded as one address (a "?", "&" or ","
// in it never starts a query or another recipient); a "mailto:" typed
// before the address is dropped.
std::optional<QUrl> mail(const QString &text);
// An http or https address with a host: a leading "http://" or "https://"
// is kept, anything without a scheme gets "http://". Another scheme
// ("javascript:", "file:") opens nothing.
std::optional<QUrl> web(const QString &text);
} // namespace CardLinks
