#pragma once

#include "uikit/views/FlippedView.h"

class Label;
class PopUpCompany;
class PopUpContactCategory;
class QMButton;
class QMSegmentView;

// The content of the contact filter popover, 563 by 189 in the light look:
// the activity segments, the companies and job-title pick lists under their
// labels and Save. It holds the controls only; the filter button fills and
// wires them. A new one is made for every opening.
class FilterContactController : public FlippedView
{
    Q_OBJECT
public:
    static constexpr int kWidth = 563;
    static constexpr int kHeight = 189;
    static constexpr int kPopUpMaxWidth = 300;

    explicit FilterContactController(QWidget *parent = nullptr);

    QMSegmentView *segmentControllerActivity;
    Label *labelCompany, *labelCatigories;
    PopUpCompany *popUpCompany;
    PopUpContactCategory *popUpCategory;
    QMButton *buttonSave;
};
