#pragma once

#include <QPointer>
#include <QWidget>

// A row's own fixed-height constraint: its constant is the row's height.
// Editors hide a row by setting the constant to 0 and show it again with
// the row's shown height. At 0 the row is also hidden, so that nothing in it
// can take the focus.
class HeightConstraint
{
public:
    explicit HeightConstraint(QWidget *view, double constant);

    double constant() const { return m_constant; }
    void setConstant(double constant);

private:
    void apply();

    QPointer<QWidget> m_view;
    double m_constant;
};
