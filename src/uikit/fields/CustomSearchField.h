#pragma once

#include "uikit/fields/SearchField.h"
#include "uikit/fields/SearchFieldDelegate.h"
#include "uikit/fields/WeakDelegate.h"

// The global search bar's field: a search field that tells its delegate
// about each mouse-down, after handling it.
class CustomSearchField : public SearchField
{
    Q_OBJECT
public:
    explicit CustomSearchField(QWidget *parent = nullptr);

    template <class T> void setExtendedDelegate(T *delegate) { m_delegate.set(delegate); }
    SearchFieldDelegate *extendedDelegate() const { return m_delegate.get(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    WeakDelegate<SearchFieldDelegate> m_delegate;
};
