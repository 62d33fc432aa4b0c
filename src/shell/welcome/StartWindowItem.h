#pragma once

#include "uikit/views/FlippedView.h"

#include <functional>

// One clickable tile of the welcome window. It acts on release when the
// pointer is inside (edges included) and shows a light veil from press to
// release while the pointer is inside.
class StartWindowItem : public FlippedView
{
    Q_OBJECT
public:
    explicit StartWindowItem(QWidget *parent = nullptr);

    bool highlighted() const { return m_highlighted; }
    bool enteredItem() const { return m_enteredItem; }
    std::function<void()> itemSelect() const { return m_itemSelect; }
    void setItemSelect(std::function<void()> action) { m_itemSelect = std::move(action); }

    // Whether a point in the tile's own coordinates lies inside its frame,
    // right and bottom edges included.
    bool containsPoint(const QPointF &p) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
    bool m_enteredItem = false;
    std::function<void()> m_itemSelect;
};
