#pragma once

#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/RecordPanel.h"
#include "support/TestScreenHost.h"

#include <QApplication>
#include <memory>

// The detail-panel stack of a panel test's screen host: made over the shown
// host with every slide at once, and taken down with its panels, the slide
// times back to the app's. Header only: only tests that link the shell
// include it.
struct PanelStackHolder {
    static void open(TestScreenHost &area, std::unique_ptr<DetailPanelStack> &stack)
    {
        area.resize(1000, 700);
        area.show();
        stack = std::make_unique<DetailPanelStack>(&area);
        area.stack = stack.get();
        DetailPanelStack::setSlideDuration(0);
        RecordPanel::setBackSlideDuration(0);
    }
    static void close(std::unique_ptr<DetailPanelStack> &stack)
    {
        stack->removeAllDetail();
        QApplication::processEvents();
        stack.reset();
        RecordPanel::setBackSlideDuration(700);
        DetailPanelStack::setSlideDuration(600);
    }
};
