#pragma once

#include "uikit/controls/QMPopUp.h"

// The pick list of every project record (the loader for PickListKind::Project).
class PopUpProject : public QMPopUp {
    Q_OBJECT
public:
    explicit PopUpProject(QWidget *parent = nullptr) : QMPopUp(PickListKind::Project, parent) {}
};
