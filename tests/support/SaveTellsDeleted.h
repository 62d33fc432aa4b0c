#pragma once

#include "support/ScriptedAlerts.h"

#include <QPointer>
#include <QString>
#include <gtest/gtest.h>

// A new-record window's Save with choices deleted elsewhere meanwhile: one
// alert with this title, answered OK, and the window stays open. The
// alerts keep recording for the test's next steps.
template <class Window>
void expectSaveTellsDeleted(ScriptedAlerts &alerts, const QPointer<Window> &window, const char *title)
{
    alerts.answer(1000);
    window->clickButtonSave();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown().first().title, QString::fromUtf8(title));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
}
