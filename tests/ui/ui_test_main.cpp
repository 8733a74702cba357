#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need a QApplication; they run on the offscreen platform.
int main(int argc, char **argv)
{
    // Listing the tests at discovery also builds the application: never ask for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
