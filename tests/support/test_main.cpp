#include <QCoreApplication>

#include <gtest/gtest.h>

// Qt-aware entry point for tests that need no widgets: an application object gives
// them an event loop, so queued signals and timers work as in the program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
