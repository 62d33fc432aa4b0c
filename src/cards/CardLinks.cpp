#include "cards/CardLinks.h"

#include <QRegularExpression>

namespace CardLinks
{

namespace
{
// The decimal digits of any script as ASCII; every other character dropped.
QString asciiDigits(QStringView text)
{
    QString digits;
    for (const QChar c : text) {
        const int value = c.digitValue();
        if (value >= 0 && value <= 9 && c.category() == QChar::Number_DecimalDigit)
            digits += QChar(u'0' + value);
    }
    return digits;
}
} // namespace

std::optional<QUrl> phone(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An extension at the end ("ext. 12", "x12", "#12", ";ext=12") is not
    // part of the number: glued on, its digits would dial another one.
    static const QRegularExpression extension(
        QStringLiteral("(?:;\\s*ext\\s*=|,?\\s*\\b(?:extension|extn|ext)\\b\\.?\\s*:?|(?<=[\\d\\s.)])x\\.?|#)"
                       "\\s*(\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringView number = trimmed;
    QString ext;
    if (const QRegularExpressionMatch m = extension.match(trimmed); m.hasMatch()) {
        number = QStringView(trimmed).left(m.capturedStart());
        ext = asciiDigits(m.capturedView(1));
    }
    QString digits = asciiDigits(number);
    if (digits.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QLatin1Char('+')))
        digits.prepend(QLatin1Char('+'));
    if (!ext.isEmpty())
        digits += QStringLiteral(";ext=") + ext;
    const QUrl url(QStringLiteral("tel:") + digits, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> mail(const QString &text)
{
    QString trimmed = text.trimmed();
    // An address typed with its scheme is the address.
    if (trimmed.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        trimmed = trimmed.mid(7).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url = QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(trimmed, "@"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto") || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

std::optional<QUrl> web(const QString &text)
{
    QString candidate = text.trimmed();
    if (candidate.isEmpty())
        return std::nullopt;
    static const QRegularExpression webScheme(QStringLiteral("^https?://"),
                                              QRegularExpression::CaseInsensitiveOption);
    // "name:" followed by anything but a port number is a scheme of its own.
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
    if (!webScheme.match(candidate).hasMatch()) {
        if (otherScheme.match(candidate).hasMatch())
            return std::nullopt;
        candidate.prepend(QStringLiteral("http://"));
    }
    const QUrl url(candidate, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace CardLinks
