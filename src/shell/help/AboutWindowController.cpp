/*
 * Builds one fixed-size window and shows it on request. The constructor makes and lays out the
 * labels, then windowDidLoad() fills them with the name, version, year and links. showWindow()
 * afterwards only places and raises the window, so the texts keep the language and year they had
 * when it was made. The instance is held in a guarded pointer and freed when the application
 * quits.
 */
#include "shell/help/AboutWindowController.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "shell/help/MakerInfo.h"
#include "shell/help/MenuHelp.h"
#include "uikit/fields/HyperlinkTextField.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace
{

// Goes null by itself when the window is deleted, so defaultController() cannot return a dangling
// pointer.
QPointer<AboutWindowController> g_about;

// A centred line: a lead-in text followed by a blue link.
void fillLink(HyperlinkTextField *field, const QString &lead, const QString &linkText, const QUrl &url)
{
    field->setText(lead + linkText);
    // The link is a range of the text just set, so setText() has to come first. The untranslated
    // lead "Web site: " has 10 characters, so the link starts at 10; measuring the lead keeps this
    // right in every language.
    field->addLink(int(lead.size()), int(linkText.size()), url);
    field->setLinkColor(QColor(0, 0, 255));
    field->setAlignment(Qt::AlignHCenter);
}

} // namespace

AboutWindowController *AboutWindowController::defaultController()
{
    // Main thread only, as every window; made once for the whole run.
    if (!g_about) {
        g_about = new AboutWindowController;
        // The window gets no parent to own it here, so quitting is what frees it, as a widget must
        // not outlive the application object.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_about.data(), &QObject::deleteLater);
    }
    return g_about;
}

AboutWindowController::AboutWindowController()
{
    setObjectName(QStringLiteral("aboutWindow"));
    QWidget *content = setUpTitleBar();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 22);
    layout->setSpacing(6);

    appIconImageView = new QLabel(content);
    appIconImageView->setObjectName(QStringLiteral("appIconImageView"));
    appIconImageView->setAlignment(Qt::AlignCenter);
    appNameLabel = new QLabel(content);
    appNameLabel->setObjectName(QStringLiteral("appNameLabel"));
    appVersionLabel = new QLabel(content);
    appVersionLabel->setObjectName(QStringLiteral("appVersionLabel"));
    appCopyrightLabel = new QLabel(content);
    appCopyrightLabel->setObjectName(QStringLiteral("appCopyrightLabel"));
    appCopyrightLabel->setWordWrap(true);
    siteLabel = new HyperlinkTextField(content);
    siteLabel->setObjectName(QStringLiteral("siteLabel"));
    emailLabel = new HyperlinkTextField(content);
    emailLabel->setObjectName(QStringLiteral("emailLabel"));
    for (QLabel *label : {appNameLabel, appVersionLabel, appCopyrightLabel}) {
        label->setAlignment(Qt::AlignCenter);
        // Plain text, so that a "<" in one of these texts is not taken for markup.
        label->setTextFormat(Qt::PlainText);
    }
    appNameLabel->setFont(QMFont::font(QMFont::Face::Semibold, 18));
    appVersionLabel->setFont(QMFont::SFUIDisplayRegular12());
    appCopyrightLabel->setFont(QMFont::SFUIDisplayRegular11());

    layout->addWidget(appIconImageView);
    layout->addSpacing(4);
    layout->addWidget(appNameLabel);
    layout->addWidget(appVersionLabel);
    layout->addSpacing(10);
    layout->addWidget(siteLabel);
    layout->addWidget(emailLabel);
    layout->addStretch(1);
    layout->addWidget(appCopyrightLabel);
    setFixedSize(340, 330);
    // Has to come last, since it writes into the labels made above.
    windowDidLoad();
}

QString AboutWindowController::versionText(const QString &shortVersion)
{
    // "1.0" with the build tag "linux-1" gives "1.0 (linux-1)".
    return shortVersion + QStringLiteral(" (") + QString::fromLatin1(MakerInfo::buildTag) +
           QStringLiteral(")");
}

QString AboutWindowController::copyrightText(int year)
{
    // Read as UTF-8 because the © takes two bytes there and would show as two characters in
    // Latin-1. For 2025 the range reads "2024-2025".
    return QString::fromUtf8(MakerInfo::copyrightFormat).arg(year);
}

void AboutWindowController::windowDidLoad()
{
    // Needed before the icon is loaded: its ":/help" path does not exist until the resources are
    // registered, and the picture would stay empty.
    MenuHelp::registerResources();
    appIconImageView->setPixmap(QIcon(QStringLiteral(":/help/quillmate.svg")).pixmap(QSize(96, 96)));
    appNameLabel->setText(QStringLiteral("Quillmate"));
    appVersionLabel->setText(versionText(MenuHelp::appVersion()));
    appCopyrightLabel->setText(copyrightText(Clock::now().date().year()));
    fillLink(siteLabel, QMLocalized("Web site: "), QString::fromLatin1(MakerInfo::domainName),
             QUrl(QString::fromLatin1(MakerInfo::productPage)));
    const QString email = QString::fromLatin1(MakerInfo::supportEmail);
    fillLink(emailLabel, QMLocalized("Support:"), email, QUrl(QStringLiteral("mailto:") + email));
    setWindowTitle(QMLocalized("About Quillmate"));
}

void AboutWindowController::showWindow()
{
    // Centred only while hidden, so asking again for an open window leaves it where the user moved
    // it. move() takes the top left corner, hence the half size: on a free area of 1920 x 1080 at
    // the origin, (959, 539) minus (169, 164) gives (790, 375).
    if (!isVisible())
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}
