/*
 * Tests the Help menu: the guide page chosen for the user's languages, the feedback mail, the
 * alert for a link that cannot be opened, and the shortcuts and About windows. UrlRecorder and
 * ScriptedAlerts catch the links and alerts, so the tests can read what would have been opened or
 * told. Preferred languages, the clock and the page path belong to the whole process, and a test
 * that changes one sets it back. The last part starts this same program as a child for each
 * locale, because the system's languages are read once per process.
 */
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/MakerInfo.h"
#include "shell/DataConteiner.h"
#include "shell/app/AppDelegate.h"
#include "shell/help/AboutWindowController.h"
#include "shell/help/MenuHelp.h"
#include "shell/help/WebViewController.h"
#include "shell/help/WebWindowController.h"
#include "support/ScriptedAlerts.h"
#include "support/UrlRecorder.h"
#include "uikit/fields/HyperlinkTextField.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{

// Decodes fully, so a "%26" in the link comes back as "&" and can be compared with the plain text.
// A missing key gives an empty string.
QString queryValue(const QUrl &url, const QString &key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

TEST(HelpTest, UserGuideFollowsTheFirstLanguageTheAppHas)
{
    // Chinese is told apart by script or by region: Hant, HK and TW lead to the Traditional page,
    // Hans, CN and SG to the Simplified one. Both "-" and "_" are accepted as separators.
    struct Case {
        QStringList languages;
        const char *page;
    } cases[] = {
        {{"fr"}, MakerInfo::guidePageFrench},
        {{"fr-CA"}, MakerInfo::guidePageFrench},
        {{"fr-FR", "en"}, MakerInfo::guidePageFrench},
        {{"zh-Hant"}, MakerInfo::guidePageTraditionalChinese},
        {{"zh-Hant-TW"}, MakerInfo::guidePageTraditionalChinese},
        {{"zh-Hans-CN"}, MakerInfo::guidePageSimplifiedChinese},
        {{"zh-HK"}, MakerInfo::guidePageTraditionalChinese},
        {{"zh_TW", "en"}, MakerInfo::guidePageTraditionalChinese},
        {{"zh-CN"}, MakerInfo::guidePageSimplifiedChinese},
        {{"zh-SG"}, MakerInfo::guidePageSimplifiedChinese},
        {{"de", "fr"}, MakerInfo::guidePageEnglish},
        {{"xx", "fr"}, MakerInfo::guidePageFrench},
        {{}, MakerInfo::guidePageEnglish},
    };
    // Two steps are chained: the first language the app has is chosen, then its page. For "de",
    // "fr" the choice is German, which has no page of its own and gets the English one, so French
    // is not tried. For "xx", "fr" the unknown "xx" is passed over and French counts. An empty
    // list ends at English.
    for (const Case &c : cases)
        EXPECT_EQ(MenuHelp::userGuideUrl(MenuHelp::preferredLocalization(c.languages)).toString(),
                  QString::fromLatin1(c.page))
            << c.languages.join(',').toStdString();

    UrlRecorder urls;
    Localization::setPreferredLanguages({"fr-CA"});
    MenuHelp::menuClickHelp();
    MenuHelp::menuClickHowTo();
    // The languages are reset before the first assertion, since a failing ASSERT leaves the test
    // at once and would pass French on to later tests.
    Localization::setPreferredLanguages({});
    ASSERT_EQ(urls.opened().size(), 2);
    EXPECT_EQ(urls.opened()[0].toString(), QString::fromLatin1(MakerInfo::guidePageFrench));
    EXPECT_EQ(queryValue(urls.opened()[1], "a"), "qm-howto");
}

// On a system with no browser or mail program set up, Help's links are not
// dropped in silence: an alert says so and shows the address, and its
// "Copy Address" puts that on the clipboard (OK leaves the clipboard be).
TEST(HelpTest, ALinkTheSystemCannotOpenIsToldWithItsAddressToCopy)
{
    const struct {
        const char *name;
        void (*click)();
        QString address;
        const char *title;
    } cases[] = {
        {"User Guide", &MenuHelp::menuClickHelp, QString::fromLatin1(MakerInfo::guidePageEnglish),
         "The link could not be opened"},
        {"How To", &MenuHelp::menuClickHowTo, QString::fromLatin1(MakerInfo::howToPage),
         "The link could not be opened"},
        {"Feedback", &MenuHelp::menuClickFeedback, QString::fromLatin1(MakerInfo::supportEmail),
         "No mail program could be opened"},
    };
    // The titles and button names are compared as English text, so the language must be fixed.
    Localization::setPreferredLanguages({"en"});
    for (const auto &c : cases) {
        for (const char *answer : {"OK", "Copy Address"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + answer);
            // A new recorder and a new alert script for each pass let the counts below start from
            // zero.
            UrlRecorder urls;
            // A refusing recorder still notes the address but reports that it could not be opened,
            // which is what brings up the alert.
            urls.setRefusing(true);
            ScriptedAlerts alerts;
            // The answer must be waiting before the click, because the alert is answered while the
            // click is being handled.
            alerts.answer(QString::fromLatin1(answer));
            // A known text on the clipboard shows that OK leaves it alone.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            c.click();
            EXPECT_EQ(urls.opened().size(), 1);
            ASSERT_EQ(alerts.shown().size(), 1);
            const AlertRequest &told = alerts.shown()[0];
            EXPECT_EQ(told.title, QString::fromUtf8(c.title));
            // For Feedback the quoted address is the bare mail address, not the long mailto link
            // with its subject and body.
            EXPECT_TRUE(told.message.contains(QStringLiteral("“") + c.address + QStringLiteral("”")))
                << told.message.toStdString();
            EXPECT_EQ(told.buttons, (QStringList{QStringLiteral("Copy Address"), QStringLiteral("OK")}));
            // The std::string makes this a comparison of the text; two char pointers would be
            // compared by address.
            EXPECT_EQ(QGuiApplication::clipboard()->text(),
                      answer == std::string("OK") ? QStringLiteral("before") : c.address);
        }
    }
    Localization::setPreferredLanguages({});

    // Opened: nothing to tell.
    UrlRecorder urls;
    ScriptedAlerts alerts;
    MenuHelp::menuClickFeedback();
    EXPECT_EQ(urls.opened().size(), 1);
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST(HelpTest, DeviceModelNames)
{
    // The readable name comes first and the identifier stays in brackets after it; one that is not
    // in the table keeps its text behind "unknown".
    EXPECT_EQ(MenuHelp::deviceModelString("MacBookPro14,1"), "MacBook Pro Retina Mid 2017 (MacBookPro14,1)");
    EXPECT_EQ(MenuHelp::deviceModelString("MacBookPro11,4"), "MacBook Pro Retina Mid 2015 (MacBookPro11,4)");
    EXPECT_EQ(MenuHelp::deviceModelString("MacBookPro11,1"), "MacBook Pro Retina Mid 2014 (MacBookPro11,1)");
    EXPECT_EQ(MenuHelp::deviceModelString("MacPro7,1"), "Mac Pro Early 2017 (MacPro7,1)");
    EXPECT_EQ(MenuHelp::deviceModelString("iMac18,1"), "iMac 2017 (iMac18,1)");
    EXPECT_EQ(MenuHelp::deviceModelString("Mac14,2"), "unknown (Mac14,2)");
    // The percent signs must come through as they are, so the model may not be treated as a format
    // string.
    EXPECT_EQ(MenuHelp::deviceModelString("ThinkPad X1 Carbon %@ 100%"),
              "unknown (ThinkPad X1 Carbon %@ 100%)");
    EXPECT_EQ(MenuHelp::deviceModelString(""), "") << "no model known: nothing to tell";
}

TEST(HelpTest, SystemVersionIsThreeNumbers)
{
    // Missing parts are filled with 0, and each part is read as a number, so "04" becomes 4. What
    // follows the third number is dropped, and text without a number gives an empty string.
    EXPECT_EQ(MenuHelp::systemVersionFrom("12"), "12.0.0");
    EXPECT_EQ(MenuHelp::systemVersionFrom("22.04"), "22.4.0");
    EXPECT_EQ(MenuHelp::systemVersionFrom("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(MenuHelp::systemVersionFrom("unknown"), "");
    const QString here = MenuHelp::systemVersion();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(here).hasMatch()) << here.toStdString();
    EXPECT_EQ(MenuHelp::systemVersion(), here);
}

TEST(HelpTest, FeedbackMailParsesBackUnchanged)
{
    // Values with every character that could break a query apart.
    const QString model = "unknown (Box & Co = A+B #1?)";
    const QString version = "12.5.0";
    const QString app = "1.0 beta+2";
    const QUrl url = MenuHelp::feedbackUrl(model, version, app);
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), QString::fromLatin1(MakerInfo::supportEmail));
    const QUrlQuery query(url);
    // The "&" in the model would start a third field if it were not encoded, and the body would be
    // cut off there.
    EXPECT_EQ(query.queryItems().size(), 2) << "no value starts a field of its own";
    EXPECT_EQ(queryValue(url, "subject"),
              QString("Feedback on Quillmate (%1)").arg(QString::fromLatin1(MakerInfo::buildTag)));
    const QString body = queryValue(url, "body");
    EXPECT_EQ(body, "\n\nPlease, do not delete the text below:\n\n1. Device model: " + model +
                        "\n2. System version: 12.5.0\n3. App version: " + app);

    // The checks above decode the link again and so cannot tell how it was written. These look at
    // the encoded text itself: "+" must be written as %2B, because some readers turn a bare plus
    // into a space.
    const QString encoded = QString::fromLatin1(url.toEncoded());
    EXPECT_TRUE(encoded.contains("%20")) << "spaces are encoded";
    EXPECT_TRUE(encoded.contains("%0A")) << "line breaks are encoded";
    EXPECT_TRUE(encoded.contains("%26") && encoded.contains("%3D") && encoded.contains("%2B"));
    EXPECT_TRUE(encoded.contains("Feedback%20on%20Quillmate%20(")) << "parentheses stay";
    EXPECT_FALSE(encoded.endsWith("%0A")) << "no line break after the version";

    UrlRecorder urls;
    MenuHelp::menuClickFeedback();
    ASSERT_EQ(urls.opened().size(), 1);
    // The model line is there only when the machine tells its model.
    EXPECT_TRUE(queryValue(urls.opened()[0], "body").endsWith(". App version: " + MenuHelp::appVersion()));
}

TEST(HelpTest, FeedbackMailLeavesOutAModelNobodyKnows)
{
    // Without a model the numbering closes up: the system version moves from 2 to 1 and the app
    // version from 3 to 2.
    EXPECT_EQ(MenuHelp::feedbackBody(MenuHelp::deviceModelString(""), "12.5.0", "1.0"),
              "\n\nPlease, do not delete the text below:\n\n1. System version: 12.5.0\n2. App version: 1.0");
}

// The body's first line names the machine: a model we know by name, else
// "unknown (...)" with whatever the system tells of it.
TEST(HelpTest, FeedbackBodyNamesTheDeviceModel)
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    // A null array means that the file is not created, while "\n" creates one that holds only a
    // line break. The device tree text is 22 characters plus a closing zero byte, hence the length
    // of 23, and the zero byte must not reach the model name.
    const struct {
        const char *name;
        QByteArray productName; // absent when null
        QByteArray deviceTree;  // absent when null
        QString model;
    } cases[] = {
        {"known product", "MacBookPro14,1\n", {}, "MacBook Pro Retina Mid 2017 (MacBookPro14,1)"},
        {"other product", "ThinkPad X1 Carbon\n", {}, "unknown (ThinkPad X1 Carbon)"},
        {"device tree only",
         {},
         QByteArray("Raspberry Pi 4 Model B\0", 23),
         "unknown (Raspberry Pi 4 Model B)"},
        {"empty product name", "\n", {}, "unknown (" + arch + ")"},
        {"nothing told", {}, {}, "unknown (" + arch + ")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary directory takes the place of the file system's root, so the result does
        // not depend on the machine running the test.
        QTemporaryDir root;
        // An ASSERT in this lambda leaves only the lambda, not the test; the comparison of the
        // model below would then fail as well.
        const auto put = [&](const QString &path, const QByteArray &bytes) {
            if (bytes.isNull())
                return;
            QDir().mkpath(QFileInfo(root.filePath(path)).path());
            QFile file(root.filePath(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        put("sys/class/dmi/id/product_name", c.productName);
        put("proc/device-tree/model", c.deviceTree);
        // The product name or the device tree supplies the text. With neither, or with an empty
        // product name, the processor architecture is used.
        const QString model = MenuHelp::deviceModelString(MenuHelp::hardwareModelUnder(root.path()));
        EXPECT_EQ(model, c.model);
        EXPECT_EQ(MenuHelp::feedbackBody(model, "12.5.0", "1.0"),
                  "\n\nPlease, do not delete the text below:\n\n1. Device model: " + c.model +
                      "\n2. System version: 12.5.0\n3. App version: 1.0");
    }

    // This machine's mail has all three lines, the model first.
    UrlRecorder urls;
    MenuHelp::menuClickFeedback();
    ASSERT_EQ(urls.opened().size(), 1);
    const QString body = queryValue(urls.opened()[0], "body");
    // The expected line is built from the same machine lookup that the menu uses, so it holds on
    // any computer.
    EXPECT_TRUE(body.contains("\n1. Device model: " + MenuHelp::deviceModelString(MenuHelp::_sysctl()) +
                              "\n2. System version: "))
        << body.toStdString();
    EXPECT_TRUE(body.contains("\n3. App version: "));
}

TEST(HelpTest, ShortcutsWindowIsOneAndKeepsItsPage)
{
    MenuHelp menu;
    menu.menuClickKeyboardShortcuts();
    // QPointer becomes null when the window is destroyed, so a window that is gone does not leave
    // a dangling pointer here.
    QPointer<WebWindowController> first = menu.keyboardShortcutsWindowController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Keyboard Shortcuts");
    WebViewController *view = first->webViewController();
    EXPECT_TRUE(view->toPlainText().contains("Search Quillmate")) << "the bundled page is shown";

    menu.menuClickKeyboardShortcuts();
    EXPECT_EQ(menu.keyboardShortcutsWindowController(), first.data()) << "the same window, to the front";

    UrlRecorder urls;
    // The page is kept as it was before the link is followed. The link must go to the system, and
    // the view must not load it in place of the shortcuts.
    const QString page = view->toHtml();
    view->openLink(QUrl(QString::fromLatin1(MakerInfo::guidePageEnglish)));
    ASSERT_EQ(urls.opened().size(), 1);
    EXPECT_EQ(urls.opened()[0].host(), QString::fromLatin1(MakerInfo::webHost));
    EXPECT_EQ(view->toHtml(), page) << "the shortcuts page stays shown";

    first->close();
    QApplication::processEvents();
    // Only a visible window is asked for, not a different pointer, since a new window may be given
    // the address of the old one.
    menu.menuClickKeyboardShortcuts();
    EXPECT_NE(menu.keyboardShortcutsWindowController(), nullptr);
    EXPECT_TRUE(menu.keyboardShortcutsWindowController()->isVisible()) << "a closed window is made again";
    // The test deletes the last window itself, so that no visible one is left for later tests.
    delete menu.keyboardShortcutsWindowController();
}

TEST(HelpTest, MissingPageLeavesTheViewEmpty)
{
    // The path is shared by all views, so it is saved here and put back at the end.
    const QString saved = WebViewController::pagePath;
    WebViewController::pagePath = ":/help/missing.html";
    WebViewController view;
    // The view is never shown in this test, so the call that loads its page is made by hand.
    view.viewWillAppear();
    EXPECT_TRUE(view.toPlainText().isEmpty());
    WebViewController::pagePath = saved;
}

TEST(HelpTest, AboutWindowIsSharedAndFilled)
{
    Clock::setFixed(QDateTime(QDate(2031, 5, 2), QTime(9, 0)));
    AboutWindowController *about = AboutWindowController::defaultController();
    EXPECT_EQ(AboutWindowController::defaultController(), about);
    EXPECT_EQ(about->appNameLabel->text(), "Quillmate");
    EXPECT_EQ(about->appVersionLabel->text(),
              MenuHelp::appVersion() + " (" + QString::fromLatin1(MakerInfo::buildTag) + ")");
    EXPECT_TRUE(about->appCopyrightLabel->text().contains("-2031 ")) << "closes with the current year";
    EXPECT_FALSE(about->appIconImageView->pixmap().isNull()) << "the app icon loads";

    const QList<HyperlinkInfo> site = about->siteLabel->hyperlinkInfos();
    // first() needs a non-empty list, so the test stops here if the label holds no link.
    ASSERT_FALSE(site.isEmpty());
    EXPECT_EQ(about->siteLabel->text(), "Web site: " + QString::fromLatin1(MakerInfo::domainName));
    EXPECT_EQ(site.first().url.toString(), QString::fromLatin1(MakerInfo::productPage));
    const QList<HyperlinkInfo> mail = about->emailLabel->hyperlinkInfos();
    ASSERT_FALSE(mail.isEmpty());
    EXPECT_EQ(about->emailLabel->text(), "Support:" + QString::fromLatin1(MakerInfo::supportEmail));
    EXPECT_EQ(mail.first().url.toString(), "mailto:" + QString::fromLatin1(MakerInfo::supportEmail));

    about->showWindow();
    // The second call must bring up the same window; the loop below counts the visible windows of
    // that name and has to find one.
    about->showWindow();
    int shown = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        shown += w->isVisible() && w->objectName() == "aboutWindow";
    EXPECT_EQ(shown, 1);
    about->close();
    Clock::reset();
}

// The app's first preferred localisation as a user's desktop gives it (the
// system locale in LANG, the language list in LANGUAGE), found one way for
// the contact name order and the user guide. The system's languages are
// read once per process: each case asks a child process started in its
// environment.
namespace preferred_localization_test
{

namespace
{
// Its presence in the environment marks the process as a child started by the table test.
constexpr char kChild[] = "QM_TEST_PREFERRED_LOCALIZATION_CHILD";

struct LocaleCase {
    const char *locale; // LANG, as ll_CC
    qint64 order;       // 1: family name first
    const char *guide;
};

// Japanese, Korean and Chinese put the family name first. The name order and the guide are
// independent of each other: Japanese has order 1 but gets the English guide.
const LocaleCase localeCases[] = {
    {"ja_JP", 1, MakerInfo::guidePageEnglish},
    {"ko_KR", 1, MakerInfo::guidePageEnglish},
    {"zh_CN", 1, MakerInfo::guidePageSimplifiedChinese},
    {"zh_TW", 1, MakerInfo::guidePageTraditionalChinese},
    {"zh_HK", 1, MakerInfo::guidePageTraditionalChinese},
    {"en_US", 0, MakerInfo::guidePageEnglish},
    {"fr_FR", 0, MakerInfo::guidePageFrench},
    {"de_DE", 0, MakerInfo::guidePageEnglish},
};
} // namespace

// Run by the table below in a process of its own: what the name order and
// the Help menu's User Guide give there.
TEST(PreferredLocalizationChild, TellsTheNameOrderAndTheGuide)
{
    // In an ordinary run of all tests the variable is not set, and the test skips itself.
    if (!qEnvironmentVariableIsSet(kChild))
        GTEST_SKIP() << "run by NameOrderAndGuideFollowTheDesktopsLanguage";
    UrlRecorder urls;
    MenuHelp::menuClickHelp();
    ASSERT_EQ(urls.opened().size(), 1);
    DataConteiner container;
    // The parent searches for this line as text, so its form must match the expected string built
    // there.
    std::printf("order=%lld guide=%s\n", static_cast<long long>(container.contactsDisplayOrder()),
                urls.opened().first().toString().toUtf8().constData());
    std::fflush(stdout);
}

TEST(PreferredLocalization, NameOrderAndGuideFollowTheDesktopsLanguage)
{
    for (const LocaleCase &c : localeCases) {
        for (const bool withLanguage : {false, true}) {
            // Only the language is kept, so "zh_TW" gives "zh:en". That no longer says which
            // Chinese is meant, yet the expected guide is the same, so the region has to come from
            // LANG.
            const QString locale = QString::fromLatin1(c.locale);
            // As a desktop sets it: "ja:en" beside LANG=ja_JP.UTF-8.
            const QString language = locale.left(2) + QStringLiteral(":en");
            SCOPED_TRACE(c.locale +
                         std::string(withLanguage ? ", LANGUAGE=" + language.toStdString() : ", LANG alone"));
            // The child gets the parent's environment with only the language settings replaced.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // LC_ALL and LC_MESSAGES take precedence over LANG and would hide the locale under
            // test; LANGUAGE is removed so that the pass with LANG alone really has none.
            for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
                env.remove(QString::fromLatin1(name));
            env.insert(QStringLiteral("LANG"), locale + QStringLiteral(".UTF-8"));
            if (withLanguage)
                env.insert(QStringLiteral("LANGUAGE"), language);
            env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
            QProcess child;
            child.setProcessEnvironment(env);
            // Starts this same test program again, limited to the child test.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=PreferredLocalizationChild.*")});
            // Waits up to two minutes; a child that has not finished by then fails the test.
            ASSERT_TRUE(child.waitForFinished(120000));
            const QString output = QString::fromUtf8(child.readAllStandardOutput());
            ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
            const QString expected =
                QStringLiteral("order=%1 guide=%2\n").arg(c.order).arg(QLatin1String(c.guide));
            // The line is searched for within the output, because the test framework prints its
            // own lines around it. A child that skipped its test would also exit with 0, so the
            // exit code alone is not enough.
            EXPECT_TRUE(output.contains(expected)) << output.toStdString();
        }
    }
}

} // namespace preferred_localization_test
