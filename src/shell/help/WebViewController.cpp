#include "shell/help/WebViewController.h"

#include "platform/Localization.h"
#include "platform/Workspace.h"
#include "shell/help/MenuHelp.h"

#include <QFile>

WebViewController::WebViewController(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("mainWebView"));
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    connect(this, &QTextBrowser::anchorClicked, this, &WebViewController::openLink);
}

void WebViewController::viewWillAppear()
{
    MenuHelp::registerResources();
    QFile file(pagePath);
    if (file.open(QIODevice::ReadOnly))
        setHtml(QString::fromUtf8(file.readAll()));
    else
        clear();
    if (QWidget *w = window())
        w->setWindowTitle(QMLocalized("Keyboard Shortcuts"));
}

void WebViewController::openLink(const QUrl &url)
{
    if (url.isRelative() && url.hasFragment() && url.path().isEmpty()) {
        scrollToAnchor(url.fragment());
        return;
    }
    // The view shows only the bundled page: the maker's pages, and any other
    // web or mail address, go to the user's browser or mail program.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
        url.scheme() == QLatin1String("mailto"))
        Workspace::openUrlOrTell(url, window());
}
