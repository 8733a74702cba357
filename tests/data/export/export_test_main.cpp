#include <QGuiApplication>

#include <gtest/gtest.h>

// Export files need fonts and the PDF writer, so these tests run in a GUI application, on the
// offscreen platform unless another is set.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
