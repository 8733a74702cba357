#pragma once

class QCoreApplication;

// Makes vi_VN the default locale (month and day names of calendars, number formats) and installs
// the Vietnamese translation of the toolkit's own words: dialog buttons, text-field menus, file
// and print dialogs. The translation is compiled into the program. Returns false when it could
// not be loaded; the program then still runs, with those words in English.
bool installVietnameseTranslator(QCoreApplication &app);
