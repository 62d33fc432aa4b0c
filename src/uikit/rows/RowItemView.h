#pragma once

#include "uikit/rows/HeightConstraint.h"
#include "uikit/views/FlippedView.h"

#include <QSizeF>
#include <memory>

// One labelled row of an editor. The editor stacks rows, finds one by its
// stringTag, hides it by setting its height constraint to 0 and shows it
// again with minHeigt, then calls updateConstraint. A row draws an optional
// divider line (along its bottom, or through its middle for tag -1, kept
// lineIndent away from its edges) and an optional light background, rounded
// at the bottom on the last row of its stack.
class RowItemView : public FlippedView
{
    Q_OBJECT
public:
    // A row without a height constraint.
    explicit RowItemView(QWidget *parent = nullptr);
    // A row of the given number, name and shown height.
    RowItemView(qint64 tagView, const QString &stringTag, double height, QWidget *parent = nullptr);
    ~RowItemView() override;

    bool drawLine() const { return m_drawLine; }
    void setDrawLine(bool draw);
    bool drawBackraund() const { return m_drawBackraund; }
    // Only stores the flag; the editor redraws when it needs to.
    void setDrawBackraund(bool draw) { m_drawBackraund = draw; }
    qint64 tagView() const { return m_tagView; }
    void setTagView(qint64 tag) { m_tagView = tag; }
    double minHeigt() const { return m_minHeigt; }
    void setMinHeigt(double height) { m_minHeigt = height; }
    QString stringTag() const { return m_stringTag; }
    void setStringTag(const QString &tag) { m_stringTag = tag; }
    // width: left indent, height: right indent.
    QSizeF lineIndent() const { return m_lineIndent; }
    void setLineIndent(const QSizeF &indent) { m_lineIndent = indent; }
    // Null for a row made without a height.
    HeightConstraint *heightConstraint() const { return m_heightConstraint.get(); }

    // Lays the row's stack out again at once.
    void updateConstraint();

    // The geometry the row draws, for a row of the given size.
    QRectF dividerRect(const QSizeF &size) const;
    bool isLastInStack() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_drawLine = true;
    bool m_drawBackraund = false;
    qint64 m_tagView = 0;
    double m_minHeigt = 0;
    QString m_stringTag;
    QSizeF m_lineIndent{0, 0};
    std::unique_ptr<HeightConstraint> m_heightConstraint;
};
