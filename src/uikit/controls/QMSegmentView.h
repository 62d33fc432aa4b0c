#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>

// A row of equal segments with text titles in one rounded frame; at most one
// is selected, shown by the colour of its title. A completed click reports
// the new selection to selectBlock. With haveNotSelect a click on the
// selected segment clears the selection (-1). With the keyboard focus,
// Left and Right move among the segments (the one reached shows pressed) and
// Space or Return choose it as a click does.
class QMSegmentView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kTextIndent = 9;
    static constexpr qreal kMaxWidth = 300;

    explicit QMSegmentView(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    int selectedIndex() const { return m_selectedIndex; }
    // From code: no callback.
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    bool haveNotSelect() const { return m_haveNotSelect; }
    void setHaveNotSelect(bool clears) { m_haveNotSelect = clears; }
    void setSelectBlock(std::function<void(int)> block) { m_selectBlock = std::move(block); }
    void setSegmentFont(const QFont &font) { m_font = font; }
    QFont segmentFont() const { return m_font; }

    // Equal segments as wide as the widest title plus 18, 300 at most in all.
    void sizeToFit();
    qreal itemWidth() const { return m_itemWidth; }
    // The segment under x, or -1 outside the segments (the right edge
    // belongs to the last segment).
    int segmentAt(qreal x) const;
    int enteredItem() const { return m_enteredItem; }
    bool isHighlighted() const { return m_highlighted; }

    QRectF cellRect(int index) const;
    QRectF seperatorRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The pressed look's segment: the one under the pressed pointer, or the
    // keyboard's while the control has the focus; -1 for none.
    int pressedItem() const;
    void choose(int index);

    bool m_highlighted = false;
    int m_enteredItem = -1;
    qreal m_itemWidth = 0;
    QStringList m_items;
    QFont m_font;
    int m_selectedIndex = -1;
    int m_keyItem = -1; // the keyboard's segment
    bool m_haveNotSelect = false;
    std::function<void(int)> m_selectBlock;
};
