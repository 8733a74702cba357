#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <rapidjson/document.h>

#include <optional>

// JSON helpers shared by the backup file and the encrypted envelope. Backup JSON is written
// with its members in a fixed order, which QJsonObject cannot keep, and read from files that
// may be crafted, so parsing is iterative and depth-limited.
namespace backup_json {

// Parses UTF-8 JSON text (checked as UTF-8) into a document. None when the text is not valid
// JSON, not valid UTF-8, or nests deeper than backup_limits::kJsonDepth.
std::optional<rapidjson::Document> parse(const QByteArray &utf8);

// The member of an object, or null when the value is not an object or has no such member.
// A duplicated member gives the last one, as a JSON map would.
const rapidjson::Value *member(const rapidjson::Value &object, const char *name);

// A whole number that fits 64 bits: an integer, or a double without fraction in range.
std::optional<qint64> wholeNumber(const rapidjson::Value &value);

// The string of a JSON string value, or none.
std::optional<QString> text(const rapidjson::Value &value);

// The text form of any value, as the program names it in messages and previews: strings as
// themselves, null as "null", everything else as its JSON text.
QString textForm(const rapidjson::Value &value);

// A moment as stored in backups: the time in milliseconds plus the microseconds below the
// millisecond that the file wrote (0 for times this program writes).
struct BackupTime
{
    QDateTime at;
    int subMillisecondMicros = 0;
};

// `time` in UTC as "yyyy-MM-ddTHH:mm:ss.mmmZ".
QString isoUtc(const QDateTime &time);
// `time` in local time as "yyyy-MM-ddTHH:mm:ss.mmm" (six fraction digits when it carries
// microseconds), without a zone suffix.
QString isoLocal(const BackupTime &time);
// Reads "yyyy-MM-ddTHH:mm:ss" with an optional fraction of 1 to 6 digits and an optional
// "Z" or "±HH:MM" (none is local time). None when the text is not such a date-time.
std::optional<BackupTime> parseIso(const QString &text);

} // namespace backup_json
