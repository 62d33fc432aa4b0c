#pragma once

#include "uikit/controls/QMPopUp.h"

// The pick list of every contact category (the loader for PickListKind::ContactCategory).
class PopUpContactCategory : public QMPopUp {
    Q_OBJECT
public:
    explicit PopUpContactCategory(QWidget *parent = nullptr) : QMPopUp(PickListKind::ContactCategory, parent) {}
};
