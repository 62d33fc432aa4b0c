#include "CardProbe.h"

#include "cards/CardPhoto.h"
#include "cards/ImageViewSelected.h"
#include "cards/ItemListAddress.h"
#include "cards/ItemListEmailPhoneUrl.h"
#include "store/EntityAddressType.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/IcloudManager.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMTextFieldLink.h"
#include "uikit/rows/SeparatorView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace
{
constexpr int kPopupX = 15;
constexpr int kValueX = 125;
// At this width a value field runs from x 125 to 380 (420 - 125 - 40 = 255 wide) and the delete
// button starts at 390, so the two do not overlap.
constexpr int kWidth = 420;

// Rows of every kind, placed as the panels place them, in both looks.
class StandIn : public QWidget
{
public:
    StandIn()
    {
        setObjectName(QStringLiteral("cardRowsWindow"));
        setWindowTitle(QStringLiteral("Card rows"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);

        well = new ImageViewSelected(this);
        well->setObjectName(QStringLiteral("photoWell"));
        well->setGeometry(kPopupX, 12, 80, 80);
        well->setImageNamed(QStringLiteral("nophoto-contact_info"));
        well->setEditable(true);
        // nameLabel is still null at this point and the callback uses it, so the well must not
        // report a name before the label below has been created.
        photo.bindWell(well, [this](const QString &name) {
            photoName = name;
            nameLabel->setText(name);
        });
        nameLabel = new Label(this);
        nameLabel->setObjectName(QStringLiteral("photoName"));
        nameLabel->setGeometry(kValueX, 30, 220, 20);
        auto *save = new QPushButton(QStringLiteral("Save"), this);
        save->setObjectName(QStringLiteral("cardSave"));
        save->setGeometry(kValueX, 60, 80, 24);
        QObject::connect(save, &QPushButton::clicked, this, [this] {
            // removeReplaced is given the name that writePending returned, not the one passed in,
            // so the write has to come first.
            const CardPhoto::Written written = photo.writePending(photoName);
            photoName = written.name;
            nameLabel->setText(photoName);
            photo.removeReplaced(photoName);
        });

        int y = 110;
        // Look 0 is the edit look and look 1 the preview, and the number ends up in the object
        // names, as in phone.0. The rows start at y 110, 150 and 190, the address at 230. With
        // five address fields it ends at 359, where the second look begins.
        for (int look = 0; look < 2; ++look) {
            const bool edit = look == 0;
            y = placeRow(ItemListEmailPhoneUrl::initPhoneItem(0, EntityPhoneType::allTypes(), values, edit),
                         QStringLiteral("phone.%1").arg(look), QStringLiteral("+49 (30) 1234-56"), y);
            y = placeRow(ItemListEmailPhoneUrl::initEmailItem(0, EntityEmailType::allTypes(), values, edit),
                         QStringLiteral("email.%1").arg(look), QStringLiteral("anna@example.org"), y);
            y = placeRow(ItemListEmailPhoneUrl::initURLItem(0, EntityURLType::allTypes(), values, edit),
                         QStringLiteral("url.%1").arg(look), QStringLiteral("example.org/anna"), y);
            y = placeAddress(ItemListAddress::initAddressItem(0, EntityAddressType::allTypes(), addresses, edit),
                             QStringLiteral("address.%1").arg(look), y);
        }
        resize(kWidth, y + 10);
    }

    // Lays out one row of 40 pixels and returns the y of the next. The separator takes the last
    // pixel line, y + 39. The row's own edit flag decides both the editing state and whether the
    // delete button shows.
    int placeRow(ItemListEmailPhoneUrl *row, const QString &name, const QString &text, int y)
    {
        row->textFieldTitle()->setObjectName(name);
        row->textFieldTitle()->setText(text);
        row->setEditabled(row->edit());
        row->setPopupFrame(QRect(kPopupX, y + 10, 90, 20));
        row->textFieldTitle()->setGeometry(kValueX, y + 10, kWidth - kValueX - 40, 20);
        row->buttonDelete()->setGeometry(kWidth - 30, y + 13, 14, 14);
        row->buttonDelete()->setVisible(row->edit());
        row->seperator()->setGeometry(kPopupX, y + 39, kWidth - 2 * kPopupX, 1);
        row->addFromSuperview(this);
        return y + 40;
    }

    // Lays out one address and returns the y below its separator. parts and texts are read by the
    // index of the field, so both lists must keep the order of fields() and be at least as long.
    int placeAddress(ItemListAddress *row, const QString &name, int y)
    {
        const QStringList parts{QStringLiteral("street"), QStringLiteral("city"), QStringLiteral("state"),
                                QStringLiteral("zip"), QStringLiteral("country")};
        const QStringList texts{QStringLiteral("Main Street 1"), QStringLiteral("Berlin"), QString(),
                                QStringLiteral("10115"), QStringLiteral("Germany")};
        row->setEditabled(row->edit());
        row->setPopupFrame(QRect(kPopupX, y + 10, 90, 20));
        const QList<QPlainTextEdit *> fields = row->fields();
        // Fields are 20 high and 22 apart. With five of them the last starts at y + 98 and ends at
        // y + 118, and the separator follows at y + 128.
        for (int i = 0; i < fields.size(); ++i) {
            fields[i]->setObjectName(name + QLatin1Char('.') + parts[i]);
            fields[i]->setPlainText(texts[i]);
            fields[i]->setGeometry(kValueX, y + 10 + 22 * i, kWidth - kValueX - 40, 20);
        }
        row->buttonDelete()->setGeometry(kWidth - 30, y + 13, 14, 14);
        row->buttonDelete()->setVisible(row->edit());
        const int bottom = y + 10 + 22 * int(fields.size()) + 8;
        row->seperator()->setGeometry(kPopupX, bottom, kWidth - 2 * kPopupX, 1);
        row->addFromSuperview(this);
        return bottom + 1;
    }

    ImageViewSelected *well = nullptr;
    Label *nameLabel = nullptr;
    CardPhoto photo;
    QString photoName;
    ItemListEmailPhoneUrl::Rows values;
    ItemListAddress::Rows addresses;
};

// Returned by reference so that openRows can assign it. The QPointer clears itself when the window
// is destroyed, so a stale window is never shown again.
QPointer<StandIn> &standIn()
{
    static QPointer<StandIn> window;
    return window;
}

// Returns the first visible widget of that name, trying each top-level window before its
// descendants. Hidden widgets of the same name are passed over, and nullptr means that none is
// visible.
QWidget *visibleWidget(const QString &name)
{
    for (QWidget *tl : QApplication::topLevelWidgets()) {
        if (!tl->isVisible())
            continue;
        if (tl->objectName() == name)
            return tl;
        for (QWidget *child : tl->findChildren<QWidget *>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}
} // namespace

bool CardProbe::openRows()
{
    if (!standIn()) {
        standIn() = new StandIn;
        // Closing destroys the window, and the next openRows builds a new one with its initial
        // texts. While it is open, another call merely shows and raises it, with its contents
        // kept.
        standIn()->setAttribute(Qt::WA_DeleteOnClose);
    }
    standIn()->show();
    standIn()->raise();
    return true;
}

bool CardProbe::paste(const QString &name, const QString &file)
{
    QWidget *target = visibleWidget(name);
    // Both checks come before the clipboard is touched, so a failed call leaves its contents as
    // they were.
    if (!target || !QFileInfo::exists(file))
        return false;
    auto *data = new QMimeData;
    // The path is made absolute first, because fromLocalFile would turn a relative path into a
    // relative URL.
    data->setUrls({QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
    // The clipboard takes ownership of data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    // Keyboard focus belongs to the active window, so the window is activated before the widget
    // asks for focus.
    QApplication::setActiveWindow(target->window());
    target->setFocus();
    // The well is told to paste directly, other widgets get Ctrl+V as if typed. The true returned
    // below means the paste was sent, not that the widget accepted it.
    if (auto *well = qobject_cast<ImageViewSelected *>(target))
        well->paste();
    else
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    return true;
}

bool CardProbe::doubleClick(const QString &name)
{
    QWidget *target = visibleWidget(name);
    if (!target)
        return false;
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->rect().center());
    return true;
}

QJsonValue CardProbe::images()
{
    QJsonArray out;
    // A folder that does not exist lists no files and so gives an empty array, the same as an
    // empty folder.
    const QDir folder(IcloudManager::imageUrl());
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        out.append(QJsonObject{{QStringLiteral("name"), file.fileName()}, {QStringLiteral("size"), file.size()}});
    return out;
}
