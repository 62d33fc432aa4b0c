/*
 * Shows one contact as a round photo over a short name, with a delete button that appears under
 * the pointer in edit mode. The constructor builds the children and resizeEvent() places them.
 * Double clicks and the delete button are only reported, through callbacks that may be unset.
 */
#include "projects/ContactItemView.h"

#include "platform/Localization.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"
#include "uikit/chrome/ChromeImages.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RoundImageView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QDir>
#include <QMouseEvent>

namespace
{
QPixmap photoOf(const EntityContacts *contact)
{
    const QString name = contact ? contact->photoName() : QString();
    // A name that is not a plain file name is never joined to the image folder; it ends at the
    // no-photo image, as does a file that fails to load.
    if (!name.isEmpty() && IcloudManager::isPlainFileName(name)) {
        QPixmap image;
        if (image.load(QDir(IcloudManager::imageUrl()).filePath(name)))
            return image;
    }
    return ImageRegistry::pixmap(QLatin1String(ChromeImages::IconNophoto));
}
} // namespace

QString ContactItemView::shownName(const EntityContacts *contact)
{
    // One name is shown, never both: an empty first name with the last name "Smith" gives "Smith".
    if (contact && !contact->firstName().isEmpty())
        return contact->firstName();
    if (contact && !contact->lastName().isEmpty())
        return contact->lastName();
    return QMLocalized("No Name");
}

ContactItemView::ContactItemView(EntityContacts *contact, QWidget *parent) : QWidget(parent), m_contact(contact)
{
    // Comes before the image lookups below, in photoOf() and for the delete button.
    ChromeImages::registerAll();
    setObjectName(QStringLiteral("contactItemView"));
    setAttribute(Qt::WA_Hover);
    m_contactImage = new RoundImageView(this);
    m_contactImage->setImage(photoOf(contact));
    m_contactTitle = new Label(shownName(contact), this);
    m_contactTitle->setObjectName(QStringLiteral("contactTitle"));
    m_contactTitle->setAlignment(Qt::AlignCenter);
    m_contactTitle->setFont(QMFont::SFUIDisplayMedium12());
    m_contactTitle->setTextColor(QMColor::standartTextColor());
    m_contactTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QStringLiteral("clear")), this);
    m_buttonDelete->setObjectName(QStringLiteral("buttonDelete"));
    m_buttonDelete->hide();
    connect(m_buttonDelete, &QAbstractButton::clicked, this, &ContactItemView::deleteContactItem);
}

void ContactItemView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres a column 50 wide: a width of 90 gives x = 20.
    const int x = (width() - 50) / 2;
    m_contactImage->setGeometry(x, 9, 50, 50);
    // Half the side of 50, which makes the square a circle.
    m_contactImage->setCornerRadius(25);
    // The name keeps to the photo's width and is cut at the tail.
    m_contactTitle->setGeometry(x, 64, 50, 20);
    // Shortened from the contact's full name each time, not from the label's text, which may
    // already be cut.
    m_contactTitle->setText(QFontMetrics(m_contactTitle->font()).elidedText(shownName(m_contact), Qt::ElideRight, 50));
    m_buttonDelete->setGeometry(x - 2, 7, 14, 14);
    // The button overlaps the photo's top left corner and has to lie above it.
    m_buttonDelete->raise();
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
    // Hidden whatever the mode, so that the button does not stay behind if edit mode ended with
    // the pointer inside.
    m_buttonDelete->hide();
}

void ContactItemView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && m_actionSelectedObject)
        m_actionSelectedObject(m_contact);
}

void ContactItemView::deleteContactItem()
{
    // The contact is only passed on: neither it nor this view is deleted here.
    if (m_actionDeleteObject)
        m_actionDeleteObject(m_contact);
}
