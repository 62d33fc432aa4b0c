#pragma once

#include <QList>
#include <QRectF>
#include <QUrl>
#include <QWidget>
#include <memory>

class QTextDocument;

// One rectangle covered by a link: a link that wraps over several lines has
// one entry per line, all with the same range and url.
struct HyperlinkInfo {
    int location = 0;
    int length = 0;
    QUrl url;
    QRectF rect;
};

// A read-only text with clickable links inside it (the About window's site
// and e-mail). The text is plain; links are ranges of it. Over a link the
// pointer becomes a pointing hand, and releasing the button on a link's text
// opens it through Workspace::openUrl.
class HyperlinkTextField : public QWidget
{
    Q_OBJECT
public:
    explicit HyperlinkTextField(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Marks [location, location + length) as a link to url. Ranges outside
    // the text are clipped; an empty range is ignored.
    void addLink(int location, int length, const QUrl &url);
    void clearLinks();

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // The laid-out text in the field's title rectangle; a new one per call.
    std::unique_ptr<QTextDocument> textView() const;
    // Every rectangle of every link, in text order; empty without links.
    QList<HyperlinkInfo> hyperlinkInfos() const;
    // The links whose text lies under p (field coordinates), each once.
    QList<HyperlinkInfo> linksAt(const QPointF &p) const;

    // Where the text is laid out: the bounds less the cell's padding.
    QRectF titleRectForBounds(const QRectF &bounds) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Link {
        int location;
        int length;
        QUrl url;
    };
    std::unique_ptr<QTextDocument> buildDocument(qreal width) const;
    void updateCursor(const QPointF &p);

    QString m_text;
    QList<Link> m_links;
    QColor m_textColor;
    QColor m_linkColor;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
