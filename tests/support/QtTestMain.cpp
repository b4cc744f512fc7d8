// Test entry point for tests that need a QApplication: offscreen, no display needed.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/Environment.h"

int main(int argc, char** argv) {
    if (!testsupport::GetEnvironment("QT_QPA_PLATFORM")) testsupport::SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
