#include <QGuiApplication>

#include <gtest/gtest.h>

// Export files need fonts and the PDF writer, so these tests run in a GUI application.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
