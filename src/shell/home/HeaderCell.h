#pragma once

#include "uikit/views/FlippedView.h"

class Label;

// The plain cell of a day header or of the "No events" text: one label,
// vertically centred.
class HeaderCell : public FlippedView
{
    Q_OBJECT
public:
    explicit HeaderCell(QWidget *parent = nullptr);
    Label *labelTitle() const { return m_labelTitle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Label *m_labelTitle;
};
