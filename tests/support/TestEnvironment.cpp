/*
 * Gives the test process a folder tree of its own under /tmp and points the environment at it, so
 * that home, settings, data and cache paths resolve there and not in the user's own folders.
 */
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QLocale>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString &rootPath()
{
    static QString path;
    return path;
}
} // namespace

void TestEnvironment::prepare()
{
    char pattern[] = "/tmp/quillmate-test-XXXXXX";
    const char *dir = ::mkdtemp(pattern);
    rootPath() = QString::fromLocal8Bit(dir ? dir : "/tmp");
    const QByteArray root = rootPath().toLocal8Bit();
    // The folders exist before the variables name them; the runtime one is then narrowed to 0700,
    // the mode the XDG specification asks for.
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(rootPath() + QLatin1Char('/') + QLatin1String(sub));
    ::chmod((root + "/runtime").constData(), 0700);
    ::setenv("HOME", (root + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
    ::unsetenv("QUILLMATE_CLOUD_DIR");
    // A platform or zone already set in the environment wins, so a run can be repeated with
    // others.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TZ"))
        setTimeZone("Europe/Berlin");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString TestEnvironment::root() { return rootPath(); }

void TestEnvironment::setTimeZone(const QByteArray &zone)
{
    ::setenv("TZ", zone.constData(), 1);
    ::tzset();
}
