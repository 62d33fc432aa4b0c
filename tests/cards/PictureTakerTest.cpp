#include "cards/PictureTaker.h"
#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// The patterns of a filter "Name (*.a *.b)".
QStringList patternsOf(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    return filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether a file dialog showing this filter lists the file: by its patterns,
// each as a case-sensitive wildcard (as a desktop's own file dialog takes
// them).
bool lists(const QString &filter, const QString &fileName)
{
    for (const QString &pattern : patternsOf(filter))
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                .match(fileName)
                .hasMatch())
            return true;
    return false;
}
} // namespace

// "Choose…" opens on one filter of every picture the well can take: a
// camera's JPEG (".JPG") is listed without a change of filter.
TEST(PictureTaker, ChooseOpensOnAFilterOfEveryPictureTheReaderTakes)
{
    QWidget card;
    card.resize(300, 200);
    auto *well = new ImageViewSelected(&card);
    well->setGeometry(20, 30, 80, 80);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    MenuPictureTaker taker;
    int answers = 0;
    taker.begin(well, [&](int, const QImage &) { ++answers; });
    auto *menu = well->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QAction *choose = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Choose…"))
            choose = a;
    ASSERT_NE(choose, nullptr);
    choose->trigger();
    QFileDialog *dialog = card.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    const QStringList filters = dialog->nameFilters();
    ASSERT_GE(filters.size(), 3);
    // Shown by its name alone (its patterns are many).
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All Pictures")) << "the first filter is shown";
    EXPECT_TRUE(filters.first().startsWith(QStringLiteral("All Pictures (")))
        << filters.first().toStdString();
    EXPECT_EQ(patternsOf(filters.last()), QStringList{QStringLiteral("*")});

    // Each format the reader takes, written and read back, is listed by the
    // first filter, by its lower- and upper-case names.
    QTemporaryDir dir;
    int read = 0;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        SCOPED_TRACE(format.toStdString());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = dir.filePath(QStringLiteral("photo.") + QString::fromLatin1(format));
        if (!picture.save(path, format.constData()) || !CardPictures::readFile(path).refusal.isEmpty())
            continue;
        ++read;
        for (const QString &name : {QStringLiteral("photo.") + QString::fromLatin1(format),
                                    QStringLiteral("IMG_0001.") + QString::fromLatin1(format).toUpper()})
            EXPECT_TRUE(lists(filters.first(), name)) << name.toStdString();
    }
    EXPECT_GE(read, 4) << "PNG, JPEG, BMP and more";
    EXPECT_TRUE(lists(filters.first(), QStringLiteral("IMG_0001.JPG")));
    EXPECT_TRUE(lists(filters.first(), QStringLiteral("scan.tif")) ==
                QImageReader::supportedImageFormats().contains("tif"));
    EXPECT_FALSE(lists(filters.first(), QStringLiteral("notes.pdf")));
    dialog->reject();
    EXPECT_EQ(answers, 1) << "a cancelled dialog answers once";
}
