#pragma once

#include "shell/main_window/ScreenHost.h"
#include "shell/main_window/ShellController.h"

#include <QPointer>

class Record;

// Told when a task panel it opened was taken off the detail stack (a list
// screen, an embedded task table).
class DetailViewControllerDelegate
{
public:
    virtual ~DetailViewControllerDelegate() = default;
    virtual void dismissDeteilViewController() = 0;

    // Tells `delegate` when it is still there and listens.
    static void tell(QObject *delegate)
    {
        if (auto *d = dynamic_cast<DetailViewControllerDelegate *>(delegate))
            d->dismissDeteilViewController();
    }
};

// Base of the record panels that slide in over the list area.
class DetailPanel : public ShellController
{
    Q_OBJECT
public:
    using ShellController::ShellController;

    Kind kind() const override { return Kind::OtherPanel; }
    // The record the panel shows, whatever its kind (to find an open panel,
    // to close the panels of deleted records).
    virtual Record *shownRecord() const { return nullptr; }

    // The window the panel is shown in (its stack's); none before it is.
    ScreenHost *host() const { return ScreenHost::of(this); }

    // Who opened a task panel (a DetailViewControllerDelegate); told when
    // the panel goes.
    QPointer<QObject> delegate;
};
