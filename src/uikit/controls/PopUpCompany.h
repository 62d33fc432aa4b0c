#pragma once

#include "uikit/controls/QMPopUp.h"

// The pick list of every company record (the loader for PickListKind::Company).
class PopUpCompany : public QMPopUp {
    Q_OBJECT
public:
    explicit PopUpCompany(QWidget *parent = nullptr) : QMPopUp(PickListKind::Company, parent) {}
};
