#pragma once

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// One occurrence as khal lists it: its start and end in UTC (an all-day
// one from the midnight of its dates) and the further fields asked for.
struct KhalRow {
    QDateTime start;
    QDateTime end;
    QStringList fields;
};

// What khal, another reader of the folder, lists for the calendars named
// (folders under root) from `from` to `to`, read in UTC; fields are khal's
// names ("title", "calendar", "location", …). Nothing where khal is not
// installed.
inline std::optional<std::vector<KhalRow>> khalListing(const QString &root, const QStringList &calendars,
                                                       const QDate &from, const QDate &to,
                                                       const QStringList &fields)
{
    const QString khal = QStandardPaths::findExecutable(QStringLiteral("khal"));
    if (khal.isEmpty())
        return std::nullopt;
    QTemporaryDir home;
    QString text = QStringLiteral("[calendars]\n");
    for (const QString &c : calendars)
        text += QStringLiteral("[[%1]]\npath = %2/%1\ntype = calendar\n").arg(c, root);
    text += QStringLiteral("[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                           "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%dT%H:%M\n"
                           "longdatetimeformat = %Y-%m-%dT%H:%M\nlocal_timezone = UTC\n"
                           "default_timezone = UTC\n[sqlite]\npath = %1/khal.db\n")
                .arg(home.path());
    QFile config(home.path() + QStringLiteral("/config"));
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(text.toUtf8());
    config.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    QStringList format{QStringLiteral("{start}"), QStringLiteral("{end}")};
    for (const QString &f : fields)
        format << QLatin1Char('{') + f + QLatin1Char('}');
    process.start(khal,
                  {QStringLiteral("-c"), config.fileName(), QStringLiteral("list"), QStringLiteral("-df"),
                   QString(), QStringLiteral("-f"), format.join(QLatin1Char('|')), from.toString(Qt::ISODate),
                   to.toString(Qt::ISODate)});
    EXPECT_TRUE(process.waitForFinished(100000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // All-day events are listed by their dates.
    const auto read = [](const QString &at) {
        QDateTime t = QDateTime::fromString(at, QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (!t.isValid())
            t = QDateTime(QDate::fromString(at, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        t.setTimeSpec(Qt::UTC);
        return t;
    };
    std::vector<KhalRow> out;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        QStringList p = line.split(QLatin1Char('|'));
        if (p.size() != format.size())
            continue;
        const QDateTime start = read(p.takeFirst());
        const QDateTime end = read(p.takeFirst());
        out.push_back({start, end, p});
    }
    return out;
}
