#include "platform/Compositor.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// The stub answers either way and says so once per change; cleared, the
// system answers again (offscreen draws translucency as it is: composited).
TEST(Compositor, StubbedEitherWayAndBackToTheSystem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_TRUE(Compositor::isRunning());
    QList<bool> heard;
    const QMetaObject::Connection c = QObject::connect(&Compositor::instance(), &Compositor::runningChanged,
                                                       [&](bool running) { heard.append(running); });
    struct Step {
        std::optional<bool> stub;
        bool running;
    };
    const Step steps[] = {{false, false},       {false, false}, {true, true},        {false, false},
                          {std::nullopt, true}, {true, true},   {std::nullopt, true}};
    for (const Step &step : steps) {
        Compositor::setStubbed(step.stub);
        EXPECT_EQ(Compositor::isRunning(), step.running);
    }
    EXPECT_EQ(heard, (QList<bool>{false, true, false, true}));
    // A look at the system changes nothing while a stub answers.
    Compositor::setStubbed(false);
    Compositor::instance().refresh();
    EXPECT_FALSE(Compositor::isRunning());
    Compositor::setStubbed(std::nullopt);
    QObject::disconnect(c);
}
