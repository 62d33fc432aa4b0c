#pragma once

#include "uikit/controls/QMPopUp.h"

// The pick list of every contact record (the loader for PickListKind::Contact).
class PopUpContact : public QMPopUp {
    Q_OBJECT
public:
    explicit PopUpContact(QWidget *parent = nullptr) : QMPopUp(PickListKind::Contact, parent) {}
};
