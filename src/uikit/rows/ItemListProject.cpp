/*
 * Creates the five views of a line inside a holder widget that is never shown, then moves them
 * between it and a superview by changing their parent. They are held by QPointer because a
 * superview deleted first takes its children along: the pointers then turn null, and moving or
 * deleting skips them.
 */
#include "uikit/rows/ItemListProject.h"

#include "uikit/chrome/ChromeImages.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

ItemListProject::ItemListProject(int) : m_holder(std::make_unique<QWidget>())
{
    // The pixmaps below are looked up by name, so the images are registered first.
    ChromeImages::registerAll();
    QWidget *holder = m_holder.get();

    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconDelete)), holder);
    m_buttonDelete->hide();

    m_seperator = new SeparatorView(holder);

    m_imageViewAvatar = new RoundImageView(holder);
    m_imageViewAvatar->setImage(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconNophoto)));
    m_imageViewAvatar->setCornerRadius(15);

    m_labelTitle = new Label(holder);
    m_labelTitle->setWordWrap(true);
    m_labelTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labelTitle->setTextColor(QMColor::standartTextColor());
    m_labelTitle->setFont(QMFont::SFUIDisplayRegular14());

    m_buttonGoToItemDetail =
        new ImageButton(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconNext)), holder);
}

ItemListProject::~ItemListProject()
{
    // The views go with the line wherever they are. Deleted where they
    // stand: taking them home first would walk the whole focus chain of the
    // superview's window for each one, which a long list pays per line.
    for (QWidget *w : std::initializer_list<QWidget *>{m_buttonDelete, m_buttonGoToItemDetail, m_labelTitle,
                                                        m_imageViewAvatar, m_seperator})
        delete w;
}

void ItemListProject::moveAll(const QList<QWidget *> &views, QWidget *to)
{
    for (QWidget *w : views) {
        if (!w || w->parentWidget() == to)
            continue;
        // setParent hides a widget, so its state is read before and put back after. isHidden tells
        // an explicit hide, where isVisible would be false for every view in the unshown holder.
        const bool hidden = w->isHidden();
        w->setParent(to);
        w->setHidden(hidden);
    }
}

void ItemListProject::addFromSuperview(QWidget *view)
{
    if (!view)
        return;
    // Later children are stacked above earlier ones, so the order matters where views overlap.
    moveAll({m_buttonDelete, m_seperator, m_buttonGoToItemDetail, m_labelTitle, m_imageViewAvatar}, view);
}

void ItemListProject::removeFromSuperview()
{
    moveAll({m_buttonDelete, m_buttonGoToItemDetail, m_labelTitle, m_imageViewAvatar, m_seperator},
            m_holder.get());
}

bool ItemListProject::isInSuperview() const
{
    // The title stands for all five, as they move together; once it has been deleted the answer is
    // false.
    return m_labelTitle && m_labelTitle->parentWidget() != m_holder.get();
}
