#pragma once

#include <QLoggingCategory>

// One logging category per subsystem, so that a shop's log can be read (and filtered with
// QT_LOGGING_RULES) by what wrote it. They say what a limit cut off, what failed and was
// retried, and what should never happen; never a secret, a statement's text or values, or
// a PIN.
Q_DECLARE_LOGGING_CATEGORY(lcLan)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
Q_DECLARE_LOGGING_CATEGORY(lcPrinting)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
