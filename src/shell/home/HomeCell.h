#pragma once

#include "uikit/views/FlippedView.h"

// A record cell of the dashboard's tables: the row view passes its
// selection on to it.
class HomeCell : public FlippedView
{
    Q_OBJECT
public:
    using FlippedView::FlippedView;

    bool selected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }

protected:
    bool m_selected = false;
};
