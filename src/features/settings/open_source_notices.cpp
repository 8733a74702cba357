/*
 * Lists the shipped packages with their notice resources and reads a notice's text on demand,
 * keeping it for later calls.
 */
#include "features/settings/open_source_notices.h"

#include <QFile>
#include <QHash>

const QList<OpenSourceNotice> &openSourceNotices()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<OpenSourceNotice> notices = {
        {QStringLiteral("Phông chữ Be Vietnam Pro"),
            QStringLiteral(":/assets/licenses/OFL-BeVietnamPro.txt")},
        {QStringLiteral("Qt 6 và các thành phần đi kèm"),
            QStringLiteral(":/assets/licenses/Qt6-LICENSE.txt")},
        {QStringLiteral("OpenSSL"), QStringLiteral(":/assets/licenses/OpenSSL-LICENSE.txt")},
        {QStringLiteral("SQLite"), QStringLiteral(":/assets/licenses/SQLite-NOTICE.txt")},
        {QStringLiteral("libzip"), QStringLiteral(":/assets/licenses/libzip-LICENSE.txt")},
        {QStringLiteral("libxlsxwriter và các thành phần đi kèm: minizip, tmpfileplus"),
            QStringLiteral(":/assets/licenses/libxlsxwriter-LICENSE.txt")},
    };
    return notices;
}

QString noticeText(const OpenSourceNotice &notice)
{
    static QHash<QString, QString> read;
    const auto cached = read.constFind(notice.resource);
    if (cached != read.constEnd())
        return *cached;
    QFile file(notice.resource);
    // A failed open is not put in the cache, so the next call tries again; a file that opens but
    // is empty is cached.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    read.insert(notice.resource, text);
    return text;
}
