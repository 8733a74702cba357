#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>
#include <variant>

// One value of a LAN message: null, a boolean, an integer, a double, a text, bytes, one of
// four typed number arrays, a list or a map. Map entries keep the order they were added
// in, because that order is part of the bytes on the wire; keys may be of any kind.
class LanValue
{
public:
    using List = QList<LanValue>;
    using Map = QList<std::pair<LanValue, LanValue>>;
    using Int32Array = QList<qint32>;
    using Int64Array = QList<qint64>;
    using Float32Array = QList<float>;
    using Float64Array = QList<double>;

    enum class Kind {
        null,
        boolean,
        integer,
        real,
        text,
        bytes,
        int32Array,
        int64Array,
        float32Array,
        float64Array,
        list,
        map
    };

    LanValue() = default;
    LanValue(std::nullptr_t) { }
    LanValue(bool value) : v_(value) { }
    LanValue(int value) : v_(qint64(value)) { }
    LanValue(qint64 value) : v_(value) { }
    LanValue(double value) : v_(value) { }
    LanValue(QString value) : v_(std::move(value)) { }
    LanValue(const char16_t *value) : v_(QString::fromUtf16(value)) { }
    LanValue(QByteArray value) : v_(std::move(value)) { }
    LanValue(Int32Array value) : v_(std::move(value)) { }
    LanValue(Int64Array value) : v_(std::move(value)) { }
    LanValue(Float32Array value) : v_(std::move(value)) { }
    LanValue(Float64Array value) : v_(std::move(value)) { }
    LanValue(List value) : v_(std::move(value)) { }
    LanValue(Map value) : v_(std::move(value)) { }

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isInt() const { return kind() == Kind::integer; }
    bool isDouble() const { return kind() == Kind::real; }
    bool isText() const { return kind() == Kind::text; }
    bool isBytes() const { return kind() == Kind::bytes; }
    bool isList() const { return kind() == Kind::list; }
    bool isMap() const { return kind() == Kind::map; }

    // The held value; the caller checks the kind first (a wrong kind throws
    // std::bad_variant_access).
    bool toBool() const { return std::get<bool>(v_); }
    qint64 toInt() const { return std::get<qint64>(v_); }
    double toDouble() const { return std::get<double>(v_); }
    const QString &toText() const { return std::get<QString>(v_); }
    const QByteArray &toBytes() const { return std::get<QByteArray>(v_); }
    const Int32Array &toInt32Array() const { return std::get<Int32Array>(v_); }
    const Int64Array &toInt64Array() const { return std::get<Int64Array>(v_); }
    const Float32Array &toFloat32Array() const { return std::get<Float32Array>(v_); }
    const Float64Array &toFloat64Array() const { return std::get<Float64Array>(v_); }
    const List &toList() const { return std::get<List>(v_); }
    const Map &toMap() const { return std::get<Map>(v_); }

    // The value of the first entry whose key is the text `key`, or null when this is not a
    // map or has no such entry.
    const LanValue *find(QStringView key) const;

    friend bool operator==(const LanValue &, const LanValue &) = default;

private:
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, Int32Array,
        Int64Array, Float32Array, Float64Array, List, Map>
        v_;
};
