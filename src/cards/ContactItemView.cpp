/*
 * Builds a chip's photo, name and delete button once, then only moves, shows or hides them. The
 * constructor hands the photo to the photo service, and setFrame must run before the children have
 * their places. Pointer and click events end in the owner's two actions, both guarded by
 * contactAlive. The static grid functions hold no state, so an owner can size its view before any
 * chip exists.
 */
#include "cards/ContactItemView.h"

#include "platform/Localization.h"
#include "store/EntityContacts.h"
#include "store/PhotoReader.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QMouseEvent>

namespace
{
constexpr int kPhotoSide = 50;
}

ContactItemView::ContactItemView(EntityContacts *contact, QWidget *parent)
    : QWidget(parent), m_contact(contact)
{
    m_contactImage = new RoundImageView(this);
    m_contactImage->setCornerRadius(kPhotoSide / 2.0);
    // Through the photo service: the no-photo picture at once, the photo
    // once read off the window's thread.
    PhotoReader::shared().show(
        m_contactImage, contact ? contact->photoName() : QString(), QSize(2 * kPhotoSide, 2 * kPhotoSide),
        [view = m_contactImage](const QImage &photo) {
            view->setImage(photo.isNull() ? ImageRegistry::pixmap(QStringLiteral("nophoto"))
                                          : QPixmap::fromImage(photo));
        });

    m_contactTitle = new Label(titleOf(contact), this);
    m_contactTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_contactTitle->setFont(QMFont::font(QMFont::Face::Medium, 12));
    m_contactTitle->setTextColor(QMColor::standartTextColor());
    m_contactTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QStringLiteral("clear")), this);
    m_buttonDelete->setObjectName(QStringLiteral("buttonDeleteContact"));
    m_buttonDelete->setFocusPolicy(Qt::NoFocus);
    m_buttonDelete->hide();
    connect(m_buttonDelete, &QAbstractButton::clicked, this, [this] { deleteContactItem(); });
}

QString ContactItemView::titleOf(const EntityContacts *contact)
{
    if (contact && !contact->firstName().isEmpty())
        return contact->firstName();
    if (contact && !contact->lastName().isEmpty())
        return contact->lastName();
    return QMLocalized("No Name");
}

void ContactItemView::setFrame(const QRect &frame)
{
    setGeometry(frame);
    // In a 70 wide cell x is 10, so the photo spans 10 to 60 and the delete button starts at 8, 7,
    // overlapping the photo's corner. That overlap is why the button is raised last.
    const int x = (frame.width() - kPhotoSide) / 2;
    m_contactImage->setGeometry(x, 9, kPhotoSide, kPhotoSide);
    m_contactTitle->setGeometry(x, 64, kPhotoSide, 20);
    m_buttonDelete->setGeometry(x - 2, 9 - 2, 14, 14);
    m_buttonDelete->raise();
}

void ContactItemView::addFromSuperview(QWidget *view)
{
    if (!view)
        return;
    setParent(view);
    // Changing a widget's parent hides it, so it must be shown again.
    show();
}

void ContactItemView::removeFromSuperview()
{
    hide();
    // From here no Qt parent deletes the chip; its holder must, or add it to a view again.
    setParent(nullptr);
}

bool ContactItemView::contactAlive() const
{
    // The contact is a plain pointer read here, so the object must outlive the chip even once
    // marked deleted.
    return m_contact && !m_contact->isDeleted();
}

void ContactItemView::deleteContactItem()
{
    if (contactAlive() && m_actionDeleteObject)
        m_actionDeleteObject(m_contact);
}

void ContactItemView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_editMode)
        m_buttonDelete->show();
}

void ContactItemView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_buttonDelete->hide();
}

void ContactItemView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && contactAlive() && m_actionSelectedObject)
        m_actionSelectedObject(m_contact);
}

std::vector<QRect> ContactItemView::gridFrames(int count, int width)
{
    std::vector<QRect> frames;
    int column = 0;
    int row = 0;
    for (int i = 0; i < count; ++i) {
        // Testing column > 0 keeps one chip in each row however narrow the view is. At width 200
        // the second cell ends at 165, within 175, but a third would end at 235, so it wraps.
        if (column > 0 && 25 + kCellWidth * (column + 1) > width - 25) {
            column = 0;
            ++row;
        }
        frames.emplace_back(25 + kCellWidth * column, kCellHeight * row, kCellWidth, kCellHeight);
        ++column;
    }
    return frames;
}

int ContactItemView::gridHeight(int count, int width)
{
    const std::vector<QRect> frames = gridFrames(count, width);
    // QRect::bottom() is the last row inside the rectangle, hence the 1: three chips at width 200
    // end at 179 and give 180.
    return frames.empty() ? 0 : frames.back().bottom() + 1;
}
