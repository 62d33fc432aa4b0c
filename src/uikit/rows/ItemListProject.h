#pragma once

#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RoundImageView.h"
#include "uikit/rows/SeparatorView.h"

#include <QPointer>
#include <memory>

// One linked record inside an editor row (a contact of a project, the
// project of a contact): a round avatar, the record's title, a go-to-detail
// arrow, a delete button (hidden until the owner shows it) and a separator.
// The line owns its five views. While they are in no superview they wait in
// a hidden holder of the line's own, so that showing or hiding one never
// opens a window. The owner sets their content and actions, places them and
// lends them to a superview with addFromSuperview.
class ItemListProject
{
public:
    // The type number has no effect: every line is built the same way.
    explicit ItemListProject(int type = 0);
    ~ItemListProject();
    ItemListProject(const ItemListProject &) = delete;
    ItemListProject &operator=(const ItemListProject &) = delete;

    ImageButton *buttonDelete() const { return m_buttonDelete; }
    ImageButton *buttonGoToItemDetail() const { return m_buttonGoToItemDetail; }
    SeparatorView *seperator() const { return m_seperator; }
    Label *labelTitle() const { return m_labelTitle; }
    // The avatar: round at the 30 x 30 the editors give it.
    RoundImageView *imageViewAvatar() const { return m_imageViewAvatar; }

    // Adds the five views to view: delete button, separator, go-to-detail
    // button, title, avatar. Each keeps whether it was shown or hidden.
    void addFromSuperview(QWidget *view);
    // Takes the five views out of wherever they are.
    void removeFromSuperview();
    // Whether the views are in a superview now.
    bool isInSuperview() const;

private:
    void moveAll(const QList<QWidget *> &views, QWidget *to);

    std::unique_ptr<QWidget> m_holder;
    QPointer<ImageButton> m_buttonDelete;
    QPointer<ImageButton> m_buttonGoToItemDetail;
    QPointer<SeparatorView> m_seperator;
    QPointer<Label> m_labelTitle;
    QPointer<RoundImageView> m_imageViewAvatar;
};
