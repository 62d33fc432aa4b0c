/*
 * Runs the tests inside the sandbox, which is set up before QApplication reads the environment,
 * and removes it before returning their result.
 */
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestEnvironment::prepare();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    const int result = RUN_ALL_TESTS();
    QDir(TestEnvironment::root()).removeRecursively();
    return result;
}
