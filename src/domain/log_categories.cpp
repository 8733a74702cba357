/*
 * Gives each logging category its one definition and the dotted name that filter rules match.
 */
#include "domain/log_categories.h"

Q_LOGGING_CATEGORY(lcLan, "korvane.lan")
Q_LOGGING_CATEGORY(lcDatabase, "korvane.database")
Q_LOGGING_CATEGORY(lcBackup, "korvane.backup")
Q_LOGGING_CATEGORY(lcPrinting, "korvane.printing")
Q_LOGGING_CATEGORY(lcFiles, "korvane.files")
Q_LOGGING_CATEGORY(lcUi, "korvane.ui")
