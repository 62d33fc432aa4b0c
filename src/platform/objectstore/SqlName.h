#pragma once

#include <QByteArray>
#include <QString>

// A kind's or attribute's name as an SQL identifier: in double quotes with an
// inner quote doubled, so no name can end the identifier early.
class SqlName
{
public:
    static QByteArray quoted(const QString &name) { return '"' + name.toUtf8().replace('"', "\"\"") + '"'; }
};
