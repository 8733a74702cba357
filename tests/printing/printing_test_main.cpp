#include <QApplication>

#include <gtest/gtest.h>

// Printing paints with fonts and pages, which need the GUI application; CTest runs it on the
// offscreen platform. No dialog is ever shown.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
