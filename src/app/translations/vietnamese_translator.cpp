/*
 * Sets the locale before loading the translation, so vi_VN stays in force even when loading fails;
 * `app` owns a translator that loads.
 */
#include "app/translations/vietnamese_translator.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool installVietnameseTranslator(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/qtbase_vi.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
