#include "data/device/device_store.h"

#include "data/files/atomic_file_writer.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPromise>

namespace {

// `text` as a JSON string literal, quotes included.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The keys of the top-level members of a JSON object text, in the order they appear (the
// text is already known to be a valid object).
QStringList memberOrder(const QByteArray &text)
{
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != '"')
                end += text.at(end) == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                const QJsonDocument key
                    = QJsonDocument::fromJson('[' + text.mid(i, end - i + 1) + ']');
                keys.append(key.array().at(0).toString());
                expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// Replaces the file in one step (see AtomicFileWriter): a failure keeps the old file whole
// and throws AppException saying why.
void writeWholeFile(const QString &path, const QByteArray &text)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    if (!folder.exists()) {
        folder.mkpath(QStringLiteral("."));
        QFile::setPermissions(folder.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    writeFileAtomically(path, text, AtomicFileWriter::Access::ownerOnly,
        QStringLiteral("Không lưu được cài đặt của máy này vào tệp"));
}

} // namespace

DeviceStore::DeviceStore(QString path, QList<std::pair<QString, QString>> values)
    : path_(std::move(path))
    , values_(std::move(values))
{
    writer_.setMaxThreadCount(1);
    writer_.setExpiryTimeout(2000);
}

DeviceStore::~DeviceStore()
{
    writer_.waitForDone();
}

std::shared_ptr<DeviceStore> DeviceStore::open(const QString &folder)
{
    if (folder.isEmpty())
        throw AppException(QStringLiteral("Không tìm thấy thư mục dữ liệu của máy này."));
    const QString path = QDir(folder).filePath(fileName);
    QList<std::pair<QString, QString>> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        values = decode(file.readAll());
    return std::shared_ptr<DeviceStore>(new DeviceStore(path, std::move(values)));
}

std::shared_ptr<DeviceStore> DeviceStore::memory()
{
    return std::make_shared<MemoryDeviceStore>();
}

std::optional<QString> DeviceStore::get(const QString &key) const
{
    QMutexLocker lock(&mutex_);
    for (const auto &[k, v] : values_) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> DeviceStore::values() const
{
    QMutexLocker lock(&mutex_);
    return values_;
}

QFuture<void> DeviceStore::set(const QString &key, const QString &value)
{
    QMutexLocker lock(&mutex_);
    auto it = std::find_if(
        values_.begin(), values_.end(), [&](const auto &entry) { return entry.first == key; });
    if (it == values_.end())
        values_.append({key, value});
    else
        it->second = value;
    return queueWrite();
}

QFuture<void> DeviceStore::remove(const QString &key)
{
    QMutexLocker lock(&mutex_);
    values_.removeIf([&](const auto &entry) { return entry.first == key; });
    return queueWrite();
}

QFuture<void> DeviceStore::queueWrite()
{
    // Called with the lock held, so the writes queue in the order of the changes and each
    // carries the whole map as it was at its change.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    if (path_.isEmpty()) {
        promise->finish();
        return done;
    }
    writer_.start([path = path_, text = encode(values_), promise] {
        try {
            writeWholeFile(path, text);
        } catch (const AppException &failure) {
            // The value stands for this run; callers go on as after a write, and the reason
            // is kept in the log for whoever looks after the machine.
            qCWarning(lcLan).noquote() << failure.message();
        }
        promise->finish();
    });
    return done;
}

QByteArray DeviceStore::encode(const QList<std::pair<QString, QString>> &values)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        text += jsonString(values.at(i).first) + ':' + jsonString(values.at(i).second);
    }
    return text + '}';
}

QList<std::pair<QString, QString>> DeviceStore::decode(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    QList<std::pair<QString, QString>> values;
    for (const QString &key : memberOrder(text)) {
        const QJsonValue value = object.value(key);
        const bool seen = std::any_of(
            values.cbegin(), values.cend(), [&](const auto &entry) { return entry.first == key; });
        if (value.isString() && !seen)
            values.append({key, value.toString()});
    }
    return values;
}
