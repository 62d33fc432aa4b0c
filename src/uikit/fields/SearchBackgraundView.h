#pragma once

#include <QWidget>

// The light background behind a search field, with a divider line along its
// bottom edge.
class SearchBackgraundView : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBackgraundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
