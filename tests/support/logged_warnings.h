#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The warnings logged while `call` runs on this thread, a line each: where a writer that no one
// waits on says why.
inline QString warningsDuring(const std::function<void()> &call)
{
    static QString logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg)
                logged += message + u'\n';
        });
    call();
    qInstallMessageHandler(previous);
    return logged;
}
