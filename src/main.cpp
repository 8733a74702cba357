#include "app/app_fonts.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));

    const QString family = loadAppFonts();
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, 11));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvane"));
    auto *label = new QLabel(QStringLiteral("Korvane"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
