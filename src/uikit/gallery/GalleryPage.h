#pragma once

#include <QWidget>

class QGridLayout;

// The common frame of a gallery scene: a title, then labelled rows of
// controls on the window background, so that every scene reads the same way.
class GalleryPage : public QWidget {
    Q_OBJECT
public:
    explicit GalleryPage(const QString &title, QWidget *parent = nullptr);

    // A row: caption at the left, the widgets side by side at their size.
    void addRow(const QString &caption, const QList<QWidget *> &widgets);
    // A row whose single widget takes the whole width.
    void addWideRow(const QString &caption, QWidget *widget);
    // A section heading between rows.
    void addSection(const QString &heading);

    static QColor background();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGridLayout *m_grid;
    int m_row = 0;
};
