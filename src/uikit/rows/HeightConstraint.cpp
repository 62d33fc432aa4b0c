/*
 * Applies a height to a view as both its fixed height and its visibility, at construction and
 * again on each setConstant.
 */
#include "uikit/rows/HeightConstraint.h"

#include <cmath>

HeightConstraint::HeightConstraint(QWidget *view, double constant) : m_view(view), m_constant(constant)
{
    apply();
}

void HeightConstraint::setConstant(double constant)
{
    m_constant = std::max(0.0, constant);
    apply();
}

void HeightConstraint::apply()
{
    if (!m_view)
        return;
    // 0.4 rounds to 0 and hides the view, though constant() still returns 0.4.
    const int h = int(std::lround(m_constant));
    m_view->setFixedHeight(h);
    m_view->setVisible(h > 0);
}
