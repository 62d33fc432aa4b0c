#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>

// Whether a shown text reads as an identifier, not English: "NewProject",
// "HomeCategory", "startPage", "new_project". The system's and the
// services' own names, written so on purpose, do not count.
inline bool readsAsKey(const QString &text)
{
    static const QRegularExpression joined(
        QString::fromUtf8(R"re(\b(?:[A-Z][a-z]+[A-Z]|[a-z]{2,}[A-Z])\w*|\w_\w)re"));
    static const QSet<QString> ownTerms{QStringLiteral("ToDo"), QStringLiteral("LinkedIn"),
                                        QStringLiteral("GeoServicesEnabled"),
                                        // the cloud folder's variable, named to the user as it is
                                        QStringLiteral("QUILLMATE_CLOUD_DIR")};
    QString rest = text;
    for (const QString &term : ownTerms)
        rest.replace(term, QStringLiteral("x"));
    return joined.match(rest).hasMatch();
}
