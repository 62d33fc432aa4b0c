#pragma once

#include <QTextBrowser>

// Shows the app's keyboard-shortcuts page. A link to the maker's web site
// opens in the web browser and the page stays; a link inside the page
// scrolls to its anchor.
class WebViewController : public QTextBrowser
{
    Q_OBJECT
public:
    explicit WebViewController(QWidget *parent = nullptr);

    // Loads the page; a page that cannot be read leaves the view empty.
    void viewWillAppear();
    void openLink(const QUrl &url);

    static inline QString pagePath = QStringLiteral(":/help/shortcuts.html");
};
