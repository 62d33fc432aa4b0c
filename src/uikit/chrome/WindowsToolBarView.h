#pragma once

#include "uikit/fields/Label.h"

#include <QPointer>
#include <QWidget>

// The title bar of a secondary window: the toolbar gradient under a white
// veil, a divider outline, and the window's title in Semibold 14 in the
// middle.
class WindowsToolBarView : public QWidget
{
    Q_OBJECT
public:
    explicit WindowsToolBarView(QWidget *parent = nullptr);

    Label *labelTitle() const { return m_labelTitle; }
    // Uses label (not owned) for the title; the bar makes its own otherwise.
    void setLabelTitle(Label *label);
    QString title() const { return m_title; }
    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTitle();
    void placeTitle();

    QPointer<Label> m_labelTitle;
    QString m_title;
};
