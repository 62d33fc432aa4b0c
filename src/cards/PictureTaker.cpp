#include "cards/PictureTaker.h"

#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"
#include "platform/Localization.h"
#include "store/PhotoReader.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>

namespace
{
PictureTaker *g_shared = nullptr;

std::vector<QImage> &recentPictures()
{
    static std::vector<QImage> pictures;
    return pictures;
}

// The picture the source brings, read off the UI thread by a photo well
// (nothing comes when the well moves on meanwhile), then answered; a
// refusal is told.
void bringTo(QWidget *well, const CardPictures::Source &source,
             const std::function<void(int, const QImage &)> &finish)
{
    const auto answer = [finish, well = QPointer<QWidget>(well)](const CardPictures::Brought &brought) {
        CardPictures::tellRefused(brought, well ? well->window() : nullptr);
        finish(PictureTaker::kAnswerOK, brought.picture);
    };
    if (auto *photoWell = qobject_cast<ImageViewSelected *>(well)) {
        photoWell->bring(source, answer);
        return;
    }
    // A well gone meanwhile reads nothing; any other widget's picture is read
    // on a worker too, never on the window's thread.
    if (!well)
        return;
    PhotoReader::shared().bring([answer, source] {
        const CardPictures::Brought brought = CardPictures::bring(source);
        QMetaObject::invokeMethod(
            qApp, [answer, brought] { answer(brought); }, Qt::QueuedConnection);
    });
}
} // namespace

PictureTaker &PictureTaker::shared()
{
    static MenuPictureTaker menu;
    return g_shared ? *g_shared : menu;
}

void PictureTaker::setShared(PictureTaker *taker)
{
    g_shared = taker;
}

const std::vector<QImage> &MenuPictureTaker::recent()
{
    return recentPictures();
}

void MenuPictureTaker::addRecent(const QImage &picture)
{
    if (picture.isNull())
        return;
    auto &pictures = recentPictures();
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        if (*it == picture) {
            pictures.erase(it);
            break;
        }
    pictures.insert(pictures.begin(), picture);
    if (pictures.size() > kRecent)
        pictures.resize(kRecent);
}

QStringList MenuPictureTaker::fileFilters()
{
    const QMimeDatabase mimes;
    QStringList all, each;
    for (const QByteArray &name : QImageReader::supportedMimeTypes()) {
        const QMimeType type = mimes.mimeTypeForName(QString::fromLatin1(name));
        if (!type.isValid() || type.suffixes().isEmpty())
            continue;
        QStringList patterns;
        for (const QString &suffix : type.suffixes())
            for (const QString &cased : {suffix.toLower(), suffix.toUpper()})
                if (const QString pattern = QStringLiteral("*.") + cased; !patterns.contains(pattern))
                    patterns << pattern;
        for (const QString &pattern : std::as_const(patterns))
            if (!all.contains(pattern))
                all << pattern;
        each << QStringLiteral("%1 (%2)").arg(type.comment(), patterns.join(QLatin1Char(' ')));
    }
    // A format the reader names without a type of its own (cur, for one)
    // is taken by its name.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        for (const QString &cased : {QString::fromLatin1(format).toLower(), QString::fromLatin1(format).toUpper()})
            if (const QString pattern = QStringLiteral("*.") + cased; !all.contains(pattern))
                all << pattern;
    return QStringList{QStringLiteral("%1 (%2)").arg(QMLocalized("All Pictures"), all.join(QLatin1Char(' ')))}
           << each << QStringLiteral("%1 (*)").arg(QMLocalized("All Files"));
}

void MenuPictureTaker::begin(QWidget *well, Done done)
{
    if (!well || !done)
        return;
    delete m_menu;
    auto *menu = new QMenu(well);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // Ends once: a chosen item answers, closing the menu without one cancels.
    auto answered = std::make_shared<bool>(false);
    auto finish = [done, answered](int answer, const QImage &picture) {
        if (*answered)
            return;
        *answered = true;
        if (answer == kAnswerOK && !picture.isNull()) {
            addRecent(picture);
            done(kAnswerOK, picture);
        } else {
            done(kAnswerCancel, QImage());
        }
    };
    for (const QImage &picture : recent()) {
        QAction *item = menu->addAction(
            QIcon(QPixmap::fromImage(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation))),
            QString());
        QObject::connect(item, &QAction::triggered, menu, [finish, picture] { finish(kAnswerOK, picture); });
    }
    if (!recent().empty())
        menu->addSeparator();
    // Set by "Choose…" and "Paste", whose answer comes later.
    auto goesOn = std::make_shared<bool>(false);
    QAction *choose = menu->addAction(QMLocalized("Choose…"));
    QObject::connect(choose, &QAction::triggered, menu, [finish, well, goesOn] {
        *goesOn = true;
        auto *dialog = new QFileDialog(well->window(), QMLocalized("Choose…"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Shown by name: the one for every picture lists dozens of patterns.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters(fileFilters());
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [finish, guard = QPointer<QWidget>(well)](const QString &path) {
                             CardPictures::Source source;
                             source.file = QUrl::fromLocalFile(path);
                             bringTo(guard, source, finish);
                         });
        QObject::connect(dialog, &QFileDialog::rejected, dialog,
                         [finish] { finish(kAnswerCancel, QImage()); });
        dialog->open();
    });
    QAction *paste = menu->addAction(QMLocalized("Paste"));
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    paste->setEnabled(clip && (clip->hasImage() || CardPictures::firstFileUrl(clip).isValid()));
    QObject::connect(paste, &QAction::triggered, menu, [finish, well, goesOn] {
        *goesOn = true;
        bringTo(well, CardPictures::sourceOf(QApplication::clipboard()->mimeData()), finish);
    });
    // "Choose…" goes on in its dialog and "Paste" while its picture is read;
    // anything else closing the menu cancels (an item's choice comes first).
    QObject::connect(menu, &QMenu::aboutToHide, menu, [finish, menu, goesOn] {
        QMetaObject::invokeMethod(
            menu,
            [finish, goesOn] {
                if (!*goesOn)
                    finish(kAnswerCancel, QImage());
            },
            Qt::QueuedConnection);
    });
    menu->popup(well->mapToGlobal(QPoint(0, well->height())));
}
