/*
 * Hands links to an installed opener or, without one, to the desktop, and reports success as a
 * bool. The telling variant builds on the plain one: only after a failure does it compose the
 * refusal text and run an alert, whose buttons depend on whether there is an address to copy.
 */
#include "platform/Workspace.h"

#include "platform/Alert.h"
#include "platform/Localization.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace {
Workspace::Opener &opener()
{
    static Workspace::Opener fn;
    return fn;
}
} // namespace

bool Workspace::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // An installed opener's answer is final: when it returns false, the desktop is not tried.
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void Workspace::setOpener(Opener fn) { opener() = std::move(fn); }

Workspace::Refusal Workspace::refusalFor(const QUrl &url)
{
    Refusal r;
    // QUrl keeps schemes in lower case, so "MAILTO:" matches too.
    if (url.scheme() == QLatin1String("mailto")) {
        // The recipient alone: the subject and text are the mail program's.
        r.address = url.path(QUrl::FullyDecoded);
        r.title = QMLocalized("No mail program could be opened");
        // A link such as "mailto:?subject=Hi" has no recipient, so its message names none and the
        // alert offers no copying.
        r.message = r.address.isEmpty()
                        ? QMLocalized("This system has no mail program set up to write the message.")
                        : QMLocalized("This system has no mail program set up to write to “%1”. Copy the "
                                      "address and write from the mail program or web mail you use.")
                              .arg(r.address);
    } else {
        r.address = url.toString(QUrl::FullyEncoded);
        r.title = QMLocalized("The link could not be opened");
        r.message = QMLocalized("This system has no program set up to open “%1”. Copy the address and open "
                                "it in your browser.")
                        .arg(r.address);
    }
    return r;
}

bool Workspace::openUrlOrTell(const QUrl &url, QWidget *parent)
{
    if (openUrl(url))
        return true;
    const Refusal r = refusalFor(url);
    qWarning("Could not open %s", qPrintable(url.toString(QUrl::FullyEncoded)));
    if (r.address.isEmpty()) {
        Alert::run(r.title, r.message, {QMLocalized("OK")}, parent);
        return false;
    }
    // "Copy Address" comes first in the list, so FirstButton stands for it; reordering the buttons
    // would break this.
    if (Alert::run(r.title, r.message, {QMLocalized("Copy Address"), QMLocalized("OK")}, parent) ==
        Alert::FirstButton) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(r.address);
    }
    return false;
}
