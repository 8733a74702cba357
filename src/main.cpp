#include "app/theme.h"
#include "app/translations/vietnamese_translator.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    applyTheme(app);
    installVietnameseTranslator(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvane"));
    auto *label = new QLabel(QStringLiteral("Korvane"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
