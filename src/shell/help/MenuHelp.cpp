/*
 * Builds the Help menu and does the work behind its items. The guide is chosen by localisation,
 * and the shortcuts window is the one piece of state, reused while it is open. Feedback reads a
 * hardware identifier from the system's files, turns it into a model name, adds the system and app
 * versions, and packs the numbered lines into an encoded mail address for the desktop to open. The
 * helpers for texts and addresses are static and take their input as arguments, so they work
 * without a menu.
 */
#include "shell/help/MenuHelp.h"

#include "platform/Localization.h"
#include "platform/MakerInfo.h"
#include "platform/SafeFormat.h"
#include "platform/Workspace.h"
#include "shell/help/WebWindowController.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

namespace
{

// One or more identifiers that share a model name. Rows are initialised in place as aggregates,
// which keeps the arrays behind the lists alive as long as the table; a constructor on this struct
// would end that.
struct ModelRow {
    std::initializer_list<const char *> identifiers;
    const char *format;
};

// No identifier stands in two rows, so the order of the rows is free. The %@ receives the
// identifier itself.
const ModelRow kModels[] = {
    {{"Macmini6,1", "Macmini6,2"}, "Mac Mini Late 2012 (%@)"},
    {{"Macmini7,1"}, "Mac Mini Late 2014 (%@)"},
    {{"MacBookAir5,1", "MacBookAir5,2"}, "MacBook Air Mid 2012 (%@)"},
    {{"MacBookAir6,1", "MacBookAir6,2"}, "MacBook Air Mid 2013 and Early 2014 (%@)"},
    {{"MacBookAir7,1", "MacBookAir7,2"}, "MacBook Air Early 2015 (%@)"},
    {{"MacBookAir8,2"}, "MacBook Air Mid 2017 (%@)"},
    {{"MacBook8,1"}, "MacBook Early 2015 (%@)"},
    {{"MacBook9,1"}, "MacBook Early 2016 (%@)"},
    {{"MacBook10,1"}, "MacBook Mid 2017 (%@)"},
    {{"MacBookPro6,1", "MacBookPro6,2", "MacBookPro6,3"}, "MacBook Pro Mid 2010 (%@)"},
    {{"MacBookPro8,1", "MacBookPro8,2", "MacBookPro8,3"}, "MacBook Pro Mid 2011 (%@)"},
    {{"MacBookPro9,1", "MacBookPro9,2"}, "MacBook Pro Mid 2012 (%@)"},
    {{"MacBookPro10,1"}, "MacBook Pro Retina Mid 2012 (%@)"},
    {{"MacBookPro10,2"}, "MacBook Pro Retina Late 2012 (%@)"},
    {{"MacBookPro11,1", "MacBookPro11,2", "MacBookPro11,3"}, "MacBook Pro Retina Mid 2014 (%@)"},
    {{"MacBookPro12,1"}, "MacBook Pro Retina Early 2015 (%@)"},
    {{"MacBookPro11,4", "MacBookPro11,5"}, "MacBook Pro Retina Mid 2015 (%@)"},
    {{"MacBookPro13,1", "MacBookPro13,2", "MacBookPro13,3"}, "MacBook Pro Retina Late 2016 (%@)"},
    {{"MacBookPro14,1", "MacBookPro14,2", "MacBookPro14,3"}, "MacBook Pro Retina Mid 2017 (%@)"},
    {{"iMac13,1", "iMac13,2"}, "iMac Late 2012 (%@)"},
    {{"iMac14,1", "iMac14,2"}, "iMac Late 2013 (%@)"},
    {{"iMac14,4"}, "iMac Mid 2014 (%@)"},
    {{"iMac16,1"}, "iMac Late 2015 (%@)"},
    {{"iMac18,1"}, "iMac 2017 (%@)"},
    {{"iMac15,1"}, "iMac Retina Late 2014 (%@)"},
    {{"iMac16,2", "iMac17,1"}, "iMac Retina Late 2015 (%@)"},
    {{"iMac18,2", "iMac18,3"}, "iMac Retina Mid 2017 (%@)"},
    {{"iMacPro1,1"}, "iMac Pro (%@)"},
    {{"MacPro5,1"}, "Mac Pro Mid 2012 (%@)"},
    {{"MacPro6,1"}, "Mac Pro Late 2013 (%@)"},
    {{"MacPro7,1"}, "Mac Pro Early 2017 (%@)"},
};

// Every character but letters, digits and - . _ ~ ! $ ' ( ) * , ; : is
// written as %XX of its UTF-8 bytes; "&", "=", "+", "?" and "#" included, so
// a value never starts a new field or changes meaning.
QByteArray encodeValue(const QString &value)
{
    // "A & B" becomes "A%20%26%20B", and a line break becomes %0A, so the lines of the mail body
    // survive.
    return QUrl::toPercentEncoding(value, QByteArrayLiteral("!$'()*,;:"));
}

QString readTrimmed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A model name is short, so the read is capped at 4096 bytes whatever the file holds.
    QByteArray bytes = file.read(4096);
    // Device-tree texts end with a NUL.
    if (const int nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    // Trimming drops the closing line break and turns a text of blanks into an empty one, which
    // lets the caller go on to its next source.
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

// Resources of a static library are registered by hand, outside any namespace.
static void initHelpResources()
{
    Q_INIT_RESOURCE(help);
}

void MenuHelp::registerResources()
{
    // A local static is initialised once, so repeated calls cost nothing. Windows can call this
    // just before they use a ":/help" path, and no order at start-up is needed.
    static const bool done = [] {
        initHelpResources();
        return true;
    }();
    (void)done;
}

MenuHelp::MenuHelp(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("menuHelp"));
    itemHelp = addItem(QStringLiteral("itemHelp"), QKeySequence::HelpContents, [] { menuClickHelp(); });
    itemHowTo = addItem(QStringLiteral("itemHowTo"), {}, [] { menuClickHowTo(); });
    itemKeyboardShortcuts =
        addItem(QStringLiteral("itemKeyboardShortcuts"), QKeySequence(Qt::CTRL | Qt::Key_Slash),
                [this] { menuClickKeyboardShortcuts(); });
    addSeparator();
    itemFeedback = addItem(QStringLiteral("itemFeedback"), {}, [] { menuClickFeedback(); });
    // The items are made without texts; this sets them and needs all four to exist.
    localization();
}

void MenuHelp::localization()
{
    setTitle(QMLocalized("Help"));
    itemHelp->setText(QMLocalized("User Guide"));
    itemKeyboardShortcuts->setText(QMLocalized("Keyboard Shortcuts"));
    itemFeedback->setText(QMLocalized("Feedback"));
    itemHowTo->setText(QMLocalized("How-To videos"));
}

QString MenuHelp::preferredLocalization(const QStringList &languages)
{
    return Localization::preferredLocalization(languages);
}

QUrl MenuHelp::userGuideUrl(const QString &localization)
{
    // The match is exact: "fr-BE" arriving here would get the English guide.
    if (localization == QLatin1String("fr") || localization == QLatin1String("fr-CA"))
        return QUrl(QString::fromLatin1(MakerInfo::guidePageFrench));
    if (localization == QLatin1String("zh-Hant"))
        return QUrl(QString::fromLatin1(MakerInfo::guidePageTraditionalChinese));
    if (localization == QLatin1String("zh-Hans"))
        return QUrl(QString::fromLatin1(MakerInfo::guidePageSimplifiedChinese));
    return QUrl(QString::fromLatin1(MakerInfo::guidePageEnglish));
}

void MenuHelp::menuClickHelp()
{
    Workspace::openUrlOrTell(userGuideUrl(Localization::preferredLocalization()));
}

void MenuHelp::menuClickHowTo()
{
    Workspace::openUrlOrTell(QUrl(QString::fromLatin1(MakerInfo::howToPage)));
}

void MenuHelp::menuClickKeyboardShortcuts()
{
    // The window deletes itself when closed, and the guarded pointer then goes null, so a closed
    // window is not touched here. An open one is brought forward instead of making a second.
    if (m_shortcuts && m_shortcuts->isVisible()) {
        m_shortcuts->raise();
        m_shortcuts->activateWindow();
        return;
    }
    // A window that exists but is not visible is replaced. deleteLater() puts off its end, so the
    // pointer can take the new window at once.
    if (m_shortcuts)
        m_shortcuts->deleteLater();
    m_shortcuts = new WebWindowController;
    m_shortcuts->showCentered();
}

QString MenuHelp::feedbackBody(const QString &deviceModel, const QString &systemVersion,
                               const QString &appVersion)
{
    // A line with nothing to say is left out; the others keep counting.
    QStringList lines;
    const auto line = [&lines](const char *label, const QString &value) {
        if (!value.isEmpty())
            lines << QString::number(lines.size() + 1) + QStringLiteral(". ") + QMLocalized(label) +
                         QStringLiteral(": ") + value;
    };
    line("Device model", deviceModel);
    line("System version", systemVersion);
    line("App version", appVersion);
    // The leading line breaks leave room above the fixed text for the user's own words.
    return QStringLiteral("\n\n") + QMLocalized("Please, do not delete the text below") +
           QStringLiteral(":\n\n") + lines.join(QLatin1Char('\n'));
}

QUrl MenuHelp::feedbackUrl(const QString &deviceModel, const QString &systemVersion,
                           const QString &appVersion)
{
    const QString subject =
        SafeFormat::format(QStringLiteral("%@ (%@)"),
                           {QMLocalized("Feedback on Quillmate"), QString::fromLatin1(MakerInfo::buildTag)});
    // Only the fixed parts with "?", "&" and "=" are written literally; each value is encoded by
    // itself, so those signs keep their role as separators.
    const QByteArray text =
        QByteArrayLiteral("mailto:") + encodeValue(QString::fromLatin1(MakerInfo::supportEmail)) +
        QByteArrayLiteral("?subject=") + encodeValue(subject) + QByteArrayLiteral("&body=") +
        encodeValue(feedbackBody(deviceModel, systemVersion, appVersion));
    // The text is already encoded, so it is parsed as such. Strict mode makes a malformed address
    // invalid instead of repairing it.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

void MenuHelp::menuClickFeedback()
{
    Workspace::openUrlOrTell(feedbackUrl(deviceModelString(_sysctl()), systemVersion(), appVersion()));
}

QString MenuHelp::appVersion()
{
    // The application object's version wins; the built-in one serves when none was set.
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(MakerInfo::shortVersion) : version;
}

QString MenuHelp::systemVersionFrom(const QString &versionText)
{
    // Anchored at the start only, so a suffix is ignored: "6.8.0-45-generic" gives "6.8.0". A
    // missing part counts as 0 and leading zeros go, so "22.04" gives "22.4.0". A text that does
    // not start with a digit gives an empty string.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = leading.match(versionText.trimmed());
    if (!m.hasMatch())
        return {};
    return QStringLiteral("%1.%2.%3")
        .arg(m.captured(1).toLongLong())
        .arg(m.captured(2).toLongLong())
        .arg(m.captured(3).toLongLong());
}

QString MenuHelp::systemVersion()
{
    // The distribution's version, or the kernel's when it has none.
    static const QString version = [] {
        // A system without a version number reports a word such as "unknown", which parses to
        // nothing and leads on to the kernel. The last resort "0.0.0" means callers never get an
        // empty version.
        QString v = systemVersionFrom(QSysInfo::productVersion());
        if (v.isEmpty())
            v = systemVersionFrom(QSysInfo::kernelVersion());
        return v.isEmpty() ? QStringLiteral("0.0.0") : v;
    }();
    return version;
}

QString MenuHelp::_sysctl()
{
    return hardwareModelUnder(QString());
}

QString MenuHelp::hardwareModelUnder(const QString &root)
{
    // Firmware tables come first, then the device tree used by many ARM boards. root is simply put
    // before both absolute paths, so a directory of sample files can take their place; the
    // architecture fallback ignores it and describes the running machine.
    QString model = readTrimmed(root + QStringLiteral("/sys/class/dmi/id/product_name"));
    if (model.isEmpty())
        model = readTrimmed(root + QStringLiteral("/proc/device-tree/model"));
    // A machine that names no model (a container, a virtual machine without
    // firmware tables) still tells what it runs on.
    if (model.isEmpty())
        model = QSysInfo::currentCpuArchitecture();
    return model;
}

QString MenuHelp::deviceModelString(const QString &identifier)
{
    // Compared exactly, case included; the first match ends the search.
    for (const ModelRow &row : kModels)
        for (const char *id : row.identifiers)
            if (identifier == QLatin1String(id))
                return SafeFormat::format(QString::fromLatin1(row.format), {identifier});
    // Nothing known about the machine: no model to tell.
    if (identifier.isEmpty())
        return QString();
    // An architecture standing in for a model ends here: "x86_64" gives "unknown (x86_64)".
    return SafeFormat::format(QStringLiteral("unknown (%@)"), {identifier});
}
