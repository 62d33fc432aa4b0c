/*
 * Builds the welcome window and, from its tiles, switches the program between the user's own store
 * and the sample store. The constructor places everything by fixed coordinates in two panes, and
 * the tiles call back into the open methods. Both store switches close this window, change the
 * active store and prepare its contents before the main window is started, so that window finds a
 * store that is ready. A main window that may still show records of the earlier contents is then
 * told to reload. Without a shared AppDelegate the store is still switched, but no main window is
 * started.
 */
#include "shell/welcome/StartWindowController.h"

#include "platform/Localization.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/menus/MainMenu.h"
#include "shell/sample/SampleStore.h"
#include "shell/welcome/StartWindowImages.h"
#include "shell/welcome/StartWindowItem.h"
#include "store/StoreStacks.h"
#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <tuple>

namespace
{

// Widths and heights are in Qt's logical pixels. The right pane gets what the left one leaves: 780
// - 270 = 510.
constexpr int WindowWidth = 780;
constexpr int WindowHeight = 470;
constexpr int LeftWidth = 270;
constexpr int TopBar = 30;

QLabel *label(QWidget *parent, const QString &objectName, const QString &text, const QFont &font,
              const QColor &color)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    // Texts are our own, never markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    // Clicks must pass through the label to the widget beneath it, or pressing on a tile's text
    // would not press the tile.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel *imageView(QWidget *parent, const QString &objectName, const QString &image)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setPixmap(ImageRegistry::pixmap(image));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The application's short version; "1.0" until the entry sets one.
QString versionText()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("1.0") : v;
}

} // namespace

StartWindowController::StartWindowController(QWidget *parent) : FramelessWindow(parent)
{
    // The images must be registered before the imageView calls below ask the registry for them by
    // name.
    StartWindowImages::registerAll();
    setObjectName(QStringLiteral("StartWindowController"));
    setWindowTitle(QMLocalized("Welcome to Quillmate"));
    setFixedSize(WindowWidth, WindowHeight);
    setBackgroundColor(QColor::fromRgbF(0.2, 0.2, 0.2, 0.95));

    const QColor leftInk = QMColor::rgb255(177, 193, 206);
    const QColor rightInk = QMColor::rgb255(75, 82, 96);

    m_leftView = new LeftSplitView(this);
    m_leftView->setObjectName(QStringLiteral("leftView"));
    m_leftView->setGeometry(0, 0, LeftWidth, WindowHeight);
    m_rightView = new RightContentView(this);
    m_rightView->setObjectName(QStringLiteral("rightView"));
    m_rightView->setGeometry(LeftWidth, 0, WindowWidth - LeftWidth, WindowHeight);

    // The strip across the top moves the window, as a title bar would.
    for (QWidget *pane : {static_cast<QWidget *>(m_leftView), static_cast<QWidget *>(m_rightView)}) {
        // The strip is made before the pane's other children, so those added later lie above it
        // and still get their own clicks.
        auto *strip = new QWidget(pane);
        strip->setGeometry(0, 0, pane->width(), TopBar);
        FramelessWindow::setDragArea(strip);
    }

    // Only the close button: the window neither minimises nor zooms.
    if (WindowButton *close = standardWindowButton(0)) {
        // Moving the button into the left pane now puts it above the drag strip, so a click closes
        // the window and does not start a drag. Changing a widget's parent also hides it, hence
        // the show() below.
        close->setParent(m_leftView);
        close->move(10, (TopBar - close->height()) / 2);
        close->show();
    }

    m_iconImageView =
        imageView(m_leftView, QStringLiteral("iconImageView"), QStringLiteral("start-app-icon"));
    // Centred in the column: (270 - 72) / 2 leaves 99 on either side.
    m_iconImageView->setGeometry((LeftWidth - 72) / 2, 44, 72, 72);
    m_leftTitle = label(m_leftView, QStringLiteral("leftTitle"), QMLocalized("Quillmate for Linux"),
                        QMFont::SFUIDisplayRegular22(), leftInk);
    m_leftTitle->setAlignment(Qt::AlignHCenter);
    m_leftTitle->setGeometry(0, 126, LeftWidth, 30);
    m_leftVersion = label(m_leftView, QStringLiteral("leftVersion"),
                          QMLocalized("Version") + QLatin1Char(' ') + versionText(),
                          QMFont::SFUIDisplayLight12(), leftInk);
    m_leftVersion->setAlignment(Qt::AlignHCenter);
    m_leftVersion->setGeometry(0, 158, LeftWidth, 18);

    // The tiles are 60 high and start 64 apart, at 210, 274 and 338. The last ends at 398, within
    // the window's 470.
    int y = 210;
    m_itemGetStarted = makeItem(
        m_leftView, QStringLiteral("itemGetStarted"), QStringLiteral("start-get-started"),
        QMLocalized("Get Started"), QMLocalized("Start using app with your data"), [this] { openStarted(); },
        &m_itemGetStartedTitle, &m_itemGetStartedDetail);
    m_itemGetStarted->setGeometry(0, y, LeftWidth, 60);
    m_itemSample = makeItem(
        m_leftView, QStringLiteral("itemSample"), QStringLiteral("start-sample"), QMLocalized("Sample"),
        QMLocalized("Get prefilled app with test data"), [this] { openBrowseSample(); }, &m_itemSampleTitle,
        &m_itemSampleDetail);
    m_itemSample->setGeometry(0, y + 64, LeftWidth, 60);
    m_itemUserGuide = makeItem(
        m_leftView, QStringLiteral("itemUserGuide"), QStringLiteral("start-user-guide"),
        QMLocalized("User Guide"), QMLocalized("Get The online User manual"), [this] { openHelp(); },
        &m_itemUserGuideTitle, &m_itemUserGuideDetail);
    m_itemUserGuide->setGeometry(0, y + 128, LeftWidth, 60);

    const int rightWidth = WindowWidth - LeftWidth;
    m_rightTitle = label(m_rightView, QStringLiteral("rightTitle"), QMLocalized("Welcome to Quillmate"),
                         QMFont::SFUIDisplayRegular24(), rightInk);
    m_rightTitle->setAlignment(Qt::AlignHCenter);
    m_rightTitle->setGeometry(30, 48, rightWidth - 60, 34);
    m_rightDetail =
        label(m_rightView, QStringLiteral("rightDetail"),
              QMLocalized(
                  "Keep your affairs in one place: tasks, projects, contacts, appointmens - all you need at "
                  "your fingertips"),
              QMFont::SFUIDisplayLight14(), rightInk);
    m_rightDetail->setAlignment(Qt::AlignHCenter);
    m_rightDetail->setWordWrap(true);
    m_rightDetail->setGeometry(40, 90, rightWidth - 80, 44);

    m_imageViewScreen = imageView(m_rightView, QStringLiteral("imageViewScreen"),
                                  screenshotName(Localization::preferredLocalization()));
    // Centred in the right pane: (510 - 400) / 2 = 55. The size equals that of the registered
    // picture, as a label does not scale its pixmap unless told to.
    m_imageViewScreen->setGeometry((rightWidth - 400) / 2, 160, 400, 250);

    // Uses the area left free by panels and docks. With no primary screen, the window is not
    // moved.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Both label pointers are written without a check, so the caller must pass valid addresses. The
// tile is owned by its parent pane, and so goes away with the window that the actions capture.
StartWindowItem *StartWindowController::makeItem(QWidget *parent, const QString &objectName,
                                                 const QString &icon, const QString &title,
                                                 const QString &detail, std::function<void()> action,
                                                 QLabel **titleLabel, QLabel **detailLabel)
{
    const QColor ink = QMColor::rgb255(177, 193, 206);
    auto *item = new StartWindowItem(parent);
    item->setObjectName(objectName);
    item->setItemSelect(std::move(action));
    QLabel *image = imageView(item, objectName + QStringLiteral("Image"), icon);
    // A 30 high icon at 15 sits in the middle of the 60 high tile. The texts start at 82 and are
    // 180 wide, ending 8 short of the column's right edge.
    image->setGeometry(36, 15, 30, 30);
    *titleLabel =
        label(item, objectName + QStringLiteral("Title"), title, QMFont::SFUIDisplayRegular14(), ink);
    (*titleLabel)->setGeometry(82, 12, LeftWidth - 90, 20);
    *detailLabel =
        label(item, objectName + QStringLiteral("Detail"), detail, QMFont::SFUIDisplayLight12(), ink);
    (*detailLabel)->setGeometry(82, 32, LeftWidth - 90, 18);
    return item;
}

// Script tags match by prefix, so "zh-Hant-HK" gives the traditional picture. Region tags must
// match exactly, and a bare "zh" falls through to the general picture. The comparison is
// case-sensitive and expects hyphens: "zh_TW" also falls through.
QString StartWindowController::screenshotName(const QString &firstLanguage)
{
    const QString lang = firstLanguage;
    if (lang.startsWith(QLatin1String("zh-Hant")) || lang == QLatin1String("zh-TW") ||
        lang == QLatin1String("zh-HK"))
        return QStringLiteral("start_screenshot(trad)");
    if (lang.startsWith(QLatin1String("zh-Hans")) || lang == QLatin1String("zh-CN") ||
        lang == QLatin1String("zh-SG"))
        return QStringLiteral("start_screenshot(simple)");
    return QStringLiteral("start_screenshot");
}

void StartWindowController::openStarted()
{
    close();
    // Must be read before the switch below, after which the answer would be about the user's
    // store. It decides whether the main window reloads.
    const bool previousSample = StoreStacks::sampleActive();
    StoreStacks::switchTo(StoreStacks::User);
    // The user's store stays open: it is always the local file, and records
    // of it may still be on show.
    startValueUserDefaults();
    AppDelegate *app = AppDelegate::shared();
    if (!app)
        return;
    // The main window is started first, as there may be none to reload before this. Coming from
    // the user's own store no reload is asked for, since the records on show already belong to it.
    app->startMainWindow();
    if (previousSample && app->mainWindow())
        app->mainWindow()->changeDataBase();
}

void StartWindowController::showEvent(QShowEvent *event)
{
    // The inset is known only once the menu bar is attached, so it is looked up at each show. The
    // height is computed from the constant and not from the current height, so repeated shows do
    // not add up: an inset of 24 gives 494 each time. When the panes already stand at the inset,
    // nothing is resized.
    const int top = MainMenu::topInset(this);
    if (m_leftView->y() != top) {
        setFixedSize(WindowWidth, WindowHeight + top);
        m_leftView->move(0, top);
        m_rightView->move(LeftWidth, top);
    }
    FramelessWindow::showEvent(event);
}

void StartWindowController::openBrowseSample()
{
    close();
    // The switch comes first, so that the steps below work with the sample store active. The fresh
    // copy must be in place before times and dates are adjusted, or it would replace the adjusted
    // records.
    StoreStacks::switchTo(StoreStacks::Sample);
    writeFilterDefaults();
    // Failures are logged there; the switch goes on in any case.
    std::ignore = SampleStore::restoreDatabase();
    SampleStore::copySampleImages();
    SampleStore::localiseSampleTimes();
    SampleStore::makeCorectSmpleDates();
    AppDelegate *app = AppDelegate::shared();
    if (!app)
        return;
    app->startMainWindow();
    // Also when the sample store was already active: its records on show
    // were just replaced by the fresh copy's.
    if (app->mainWindow())
        app->mainWindow()->changeDataBase();
}

void StartWindowController::openHelp()
{
    if (openUserGuide)
        openUserGuide();
}
