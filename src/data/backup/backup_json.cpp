/*
 * Turns backup JSON text into a RapidJSON document and converts single values and times between
 * their JSON and Qt forms. parse sends the reader's events through a depth-counting handler that
 * builds the document; member then finds a value in it, and wholeNumber, text or textForm converts
 * that value. Input that does not fit comes back as an empty optional or a null pointer, so
 * callers must test before use. The time functions work apart from the document and carry
 * microseconds beside the QDateTime, which holds milliseconds at best.
 */
#include "data/backup/backup_json.h"

#include "data/backup/backup_limits.h"

#include <QRegularExpression>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>

namespace backup_json {
namespace {

// Passes every event on to the document while counting how deep the text nests.
class DepthLimited
{
public:
    explicit DepthLimited(rapidjson::Document &doc) : doc_(doc) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    // Part of the handler interface; the reader calls it when numbers are parsed as strings, a
    // flag parse does not set.
    bool RawNumber(const char *s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const char *s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char *s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return enter() && doc_.StartObject(); }
    // Leaving a container gives its level back, so siblings do not add up: [[],[]] reaches depth
    // 2, not 3.
    bool EndObject(rapidjson::SizeType n) { --depth_; return doc_.EndObject(n); }
    bool StartArray() { return enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { --depth_; return doc_.EndArray(n); }

private:
    // Counts the container being opened before comparing, so the outermost one is level 1 and a
    // container at exactly kJsonDepth still passes. Returning false makes the reader stop with an
    // error before the document sees the event.
    bool enter() { return ++depth_ <= backup_limits::kJsonDepth; }

    rapidjson::Document &doc_;
    int depth_ = 0;
};

} // namespace

std::optional<rapidjson::Document> parse(const QByteArray &utf8)
{
    rapidjson::Document doc;
    bool ok = false;
    auto generator = [&](rapidjson::Document &target) {
        DepthLimited handler(target);
        rapidjson::Reader reader;
        rapidjson::MemoryStream memory(utf8.constData(), size_t(utf8.size()));
        // Iterative parsing keeps its state off the call stack, so deep nesting cannot overflow it
        // before the depth check refuses the text.
        constexpr unsigned flags = rapidjson::kParseIterativeFlag
            | rapidjson::kParseValidateEncodingFlag;
        ok = !reader.Parse<flags>(memory, handler).IsError();
        return ok;
    };
    // Populate returns the document, not the outcome, so the generator also leaves its result in
    // ok. Strings are copied while parsing, so the document does not depend on utf8 afterwards.
    doc.Populate(generator);
    if (!ok)
        return std::nullopt;
    return doc;
}

const rapidjson::Value *member(const rapidjson::Value &object, const char *name)
{
    if (!object.IsObject())
        return nullptr;
    const rapidjson::Value *found = nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (it->name.IsString() && std::strcmp(it->name.GetString(), name) == 0
            && it->name.GetStringLength() == std::strlen(name))
            found = &it->value;
    }
    return found;
}

std::optional<qint64> wholeNumber(const rapidjson::Value &value)
{
    if (value.IsInt64())
        return value.GetInt64();
    // 1e3 arrives as a double and gives 1000, while 1.5 gives none. The range is tested before the
    // cast because converting a double that does not fit is undefined.
    if (value.IsDouble()) {
        const double d = value.GetDouble();
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0
            && d < 9223372036854775808.0)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<QString> text(const rapidjson::Value &value)
{
    if (!value.IsString())
        return std::nullopt;
    return QString::fromUtf8(value.GetString(), qsizetype(value.GetStringLength()));
}

QString textForm(const rapidjson::Value &value)
{
    if (value.IsString())
        return *text(value);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Accept recurses into nested values; for a document from parse, the depth limit bounds that
    // recursion.
    value.Accept(writer);
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString isoLocal(const BackupTime &time)
{
    QString out = time.at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padding to three digits keeps the place value: 7 microseconds after .123 must read .123007,
    // since .1237 would mean 700.
    if (time.subMillisecondMicros != 0)
        out += QStringLiteral("%1").arg(time.subMillisecondMicros, 3, 10, QLatin1Char('0'));
    return out;
}

std::optional<BackupTime> parseIso(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?"
        "(Z|[+-]\\d{2}:\\d{2})?$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits alone; the validity test below turns down dates such as 2023-02-30
    // and hours such as 24.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Padding on the right makes the digits microseconds: "5" becomes 500000, and a missing
    // fraction becomes 0.
    const QString fraction = m.captured(7).leftJustified(6, QLatin1Char('0'));
    const int micros = fraction.toInt();
    const QString zone = m.captured(8);
    QDateTime at;
    if (zone.isEmpty()) {
        at = QDateTime(date, time);
    } else if (zone == QStringLiteral("Z")) {
        at = QDateTime(date, time, Qt::UTC);
    } else {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: -03:30 gives -(10800 + 1800) = -12600
        // seconds.
        const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        at = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    if (!at.isValid())
        return std::nullopt;
    // Splits the fraction: .123456 adds 123 ms to the time and leaves 456 microseconds beside it.
    at = at.addMSecs(micros / 1000).toLocalTime();
    return BackupTime {at, micros % 1000};
}

} // namespace backup_json
