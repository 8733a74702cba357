#include "data/backup/backup_reader.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_io.h"
#include "data/backup/backup_json.h"
#include "data/backup/backup_limits.h"
#include "data/backup/backup_tables.h"
#include "data/backup/zip_directory.h"
#include "data/db/app_database.h"
#include "data/db/tables/schema.h"
#include "data/repositories/money_repository.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <rapidjson/reader.h>
#include <zip.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <new>

namespace {

const QString kDamaged = QStringLiteral("Tệp sao lưu bị hỏng.");
const QString kTooMuchData = QStringLiteral("Tệp sao lưu có dữ liệu quá lớn.");

[[noreturn]] void fail(const QString &message) { throw BackupException(message); }

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

struct ZipCloser { void operator()(zip_t *z) const { zip_discard(z); } };
struct EntryCloser { void operator()(zip_file_t *f) const { zip_fclose(f); } };
using Zip = std::unique_ptr<zip_t, ZipCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// The archive and the indexes of its two entries, after the structure checks.
struct Archive
{
    Zip zip;
    zip_uint64_t manifest = 0;
    zip_uint64_t data = 0;
    qint64 manifestSize = 0; // declared
    qint64 dataSize = 0;
};

const QByteArray kManifestName = QByteArrayLiteral("manifest.json");

// Whether the file begins as the program's backups do (a ZIP whose first entry is
// "manifest.json"): such a file whose directory cannot be found lost its end, where the ZIP's
// directory is. Puts the position back.
bool beginsAsBackup(QIODevice &file)
{
    const qint64 position = file.pos();
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(30 + kManifestName.size());
    file.seek(position);
    return head.size() == 30 + kManifestName.size() && head.startsWith("PK\x03\x04")
        && qFromLittleEndian<quint16>(head.constData() + 26) == kManifestName.size()
        && head.mid(30) == kManifestName;
}

bool beginsAsBackup(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && beginsAsBackup(file);
}

Archive openArchive(const QString &path, const QString &unreadable, const QString &badStructure)
{
    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    Archive archive;
    archive.zip.reset(zip_open(name.constData(), ZIP_RDONLY, &error));
    if (!archive.zip)
        fail(beginsAsBackup(path) ? incompleteBackupText() : unreadable);
    // Names are checked by index: libzip tolerates two entries of one name.
    if (zip_get_num_entries(archive.zip.get(), 0) != 2)
        fail(badStructure);
    bool haveManifest = false;
    bool haveData = false;
    for (zip_uint64_t i = 0; i < 2; ++i) {
        const char *entryName = zip_get_name(archive.zip.get(), i, 0);
        const QByteArray entry = entryName ? QByteArray(entryName) : QByteArray();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.zip.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            fail(badStructure);
        const qint64 declared = stat.size > zip_uint64_t(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max() : qint64(stat.size);
        if (entry == "manifest.json" && !haveManifest) {
            haveManifest = true;
            archive.manifest = i;
            archive.manifestSize = declared;
        } else if (entry == "data.json" && !haveData) {
            haveData = true;
            archive.data = i;
            archive.dataSize = declared;
        } else {
            fail(badStructure);
        }
    }
    return archive;
}

// The inflated bytes of one entry as a character stream for the JSON reader, hashed and
// counted on the way. It stops inflating at the declared size: a longer real content is a
// damaged (or hostile) file, whatever the declared size says. Inflating and hashing run on a
// thread of their own a few pieces ahead of the reader, which parses meanwhile.
class EntryStream
{
public:
    using Ch = char;

    EntryStream(zip_file_t *file, qint64 declared, Cancellation cancel)
        : file_(file), declared_(declared), cancel_(std::move(cancel)),
          thread_([this] { inflateAhead(); })
    {
    }
    ~EntryStream()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;

    Ch Peek() { return pos_ < length_ || refill() ? data_[pos_] : '\0'; }
    Ch Take() { return pos_ < length_ || refill() ? data_[pos_++] : '\0'; }
    size_t Tell() const { return size_t(before_ + pos_); }
    Ch *PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch *) { return 0; }

    // Inflates and hashes the rest; whether anything was left after the JSON text.
    bool drain()
    {
        bool rest = false;
        while (pos_ < length_ || refill()) {
            rest = true;
            pos_ = length_;
        }
        return rest;
    }
    // Whether the entry inflated cleanly to exactly its declared size. After drain().
    bool sound() const { return !failed_ && total_ == declared_; }
    // After drain().
    QString sha256() { return hash_.hex(); }

private:
    static constexpr size_t kPieces = 8;
    static constexpr size_t kPieceSize = 256 * 1024;
    struct Piece
    {
        std::unique_ptr<char[]> bytes {new char[kPieceSize]};
        qsizetype length = 0;
    };

    // The next piece of inflated text, once the current one is used up.
    Q_DECL_COLD_FUNCTION bool refill()
    {
        std::unique_lock lock(mutex_);
        if (current_) {
            before_ += length_;
            free_.push_back(std::move(current_));
            pos_ = length_ = 0;
            data_ = nullptr;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
        if (ready_.empty())
            return false;
        current_ = std::move(ready_.front());
        ready_.pop_front();
        data_ = current_->bytes.get();
        length_ = current_->length;
        return true;
    }

    void inflateAhead()
    {
        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < kPieces; ++i)
                free_.push_back(std::make_unique<Piece>());
        }
        for (;;) {
            std::unique_ptr<Piece> piece;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !free_.empty() || stopping_; });
                if (stopping_)
                    break;
                piece = std::move(free_.back());
                free_.pop_back();
            }
            // A stop asked for ends the text here, as a cut file would: the caller tells
            // the two apart by asking the cancellation.
            const zip_int64_t n = cancel_.requested()
                ? -1 : zip_fread(file_, piece->bytes.get(), kPieceSize);
            if (n <= 0) {
                failed_ = n < 0;
                break;
            }
            total_ += n;
            if (total_ > declared_) {
                failed_ = true;
                break;
            }
            hash_.add(piece->bytes.get(), qsizetype(n));
            piece->length = qsizetype(n);
            {
                std::lock_guard lock(mutex_);
                ready_.push_back(std::move(piece));
            }
            changed_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    zip_file_t *file_;
    qint64 declared_;
    Cancellation cancel_;
    // The reader's side.
    std::unique_ptr<Piece> current_;
    const char *data_ = nullptr;
    qsizetype pos_ = 0;
    qsizetype length_ = 0;
    qint64 before_ = 0; // bytes of the pieces already read
    // Shared; the inflating side writes total_, failed_ and hash_ before it sets ended_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Piece>> ready_;
    std::vector<std::unique_ptr<Piece>> free_;
    bool ended_ = false;
    bool stopping_ = false;
    qint64 total_ = 0;
    bool failed_ = false;
    Sha256 hash_;
    std::thread thread_;
};

// A string of "data.json" longer than backup_limits::kJsonValue, met while it was read.
struct ValueTooLong
{
};

// The JSON reader's working stack, which holds the string being read: it may grow only a
// little past the longest string a backup may hold, so a crafted file cannot make the reader
// hold gigabytes of one name before the handler sees it. The stack grows by half at a time,
// hence the room above the cap.
class CappedStack
{
public:
    static const bool kNeedFree = true;
    static constexpr size_t kLimit = size_t(backup_limits::kJsonValue) * 2 + 64 * 1024;

    void *Malloc(size_t size) { return Realloc(nullptr, 0, size); }
    void *Realloc(void *original, size_t, size_t size)
    {
        if (size > kLimit)
            throw ValueTooLong {};
        if (size == 0) {
            std::free(original);
            return nullptr;
        }
        void *grown = std::realloc(original, size);
        if (!grown)
            throw std::bad_alloc();
        return grown;
    }
    static void Free(void *bytes) { std::free(bytes); }
};

Entry openEntry(zip_t *zip, zip_uint64_t index)
{
    Entry entry(zip_fopen_index(zip, index, 0));
    if (!entry)
        fail(kDamaged);
    return entry;
}

// The reader of "data.json": checks its shape as it streams and hands rows on.
class DataHandler
{
public:
    using Sink = std::function<void(int, const BackupRow &)>;

    DataHandler(const Sink *sink, std::optional<int> only, bool stopAtFault)
        : sink_(sink), only_(only), stopAtFault_(stopAtFault)
    {
        for (int i = 0; i < kBackupTableCount; ++i) {
            schemas_[size_t(i)] = findTableSchema(backupTableNames().at(i));
            for (const ColumnSpec &column : schemas_[size_t(i)]->columns)
                columnNames_[size_t(i)].append({column.name.toUtf8(), &column});
        }
    }

    // What the stream showed, in check order.
    bool syntaxFault = false; // set by the caller too: not JSON, not an object, too deep
    bool valueTooLong = false; // set by the caller too: the reader stopped at such a string
    bool tablesSeen = false;
    bool tablesFault = false;
    std::optional<QString> unknownTable;
    std::array<std::optional<QString>, kBackupTableCount> tableFault {};
    std::array<qint64, kBackupTableCount> counts {};
    std::array<qint64, kBackupTableCount> hidden {}; // rows whose is_active is 0
    QList<int> fileOrder;

    bool anyFault() const
    {
        if (syntaxFault || valueTooLong || tablesFault || unknownTable)
            return true;
        for (const auto &f : tableFault)
            if (f)
                return true;
        return false;
    }

    bool Null() { return value(SqlValue {}, Kind::null); }
    bool Bool(bool) { return value(SqlValue {}, Kind::other); }
    bool Int(int i) { return value(qint64(i), Kind::whole); }
    bool Uint(unsigned u) { return value(qint64(u), Kind::whole); }
    bool Int64(int64_t i) { return value(qint64(i), Kind::whole); }
    bool Uint64(uint64_t u)
    {
        if (u > uint64_t(std::numeric_limits<qint64>::max()))
            return value(SqlValue {}, Kind::other);
        return value(qint64(u), Kind::whole);
    }
    bool Double(double d)
    {
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0
            && d < 9223372036854775808.0)
            return value(qint64(d), Kind::whole);
        return value(SqlValue {}, Kind::other);
    }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return value(SqlValue {}, Kind::other); }
    bool String(const char *s, rapidjson::SizeType n, bool)
    {
        if (!withinCap(n))
            return false;
        // Only rows handed on need their texts: checking a file looks at kinds and lengths.
        text_ = std::string_view(s, n);
        return value(keepingValues() ? SqlValue(QString::fromUtf8(s, qsizetype(n))) : SqlValue {},
                     Kind::text);
    }
    bool Key(const char *s, rapidjson::SizeType n, bool)
    {
        if (!withinCap(n))
            return false;
        if (skipping_)
            return true;
        // Column names are matched as bytes: a year of rows is millions of members.
        if (depth_ == 4)
            return columnKey(s, qsizetype(n));
        key_ = QString::fromUtf8(s, qsizetype(n));
        if (depth_ == 2 && inTables_)
            return tableKey();
        return true;
    }
    bool StartObject() { return start(true); }
    bool StartArray() { return start(false); }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool EndArray(rapidjson::SizeType) { return end(); }

private:
    enum class Kind { null, whole, text, other };

    bool withinCap(rapidjson::SizeType length)
    {
        if (qint64(length) > backup_limits::kJsonValue)
            valueTooLong = true;
        return !valueTooLong;
    }

    bool value(SqlValue v, Kind kind)
    {
        if (skipping_)
            return true;
        switch (depth_) {
        case 0: // a root that is not an object
            syntaxFault = true;
            return false;
        case 1:
            if (key_ == QStringLiteral("tables"))
                noteTablesMember(false);
            return true;
        case 2:
            if (!inTables_ || table_ < 0)
                return true;
            if (kind != Kind::null)
                return fault(table_, tableMessage());
            return true;
        case 3:
            if (table_ >= 0)
                return fault(table_, rowMessage());
            return true;
        case 4:
            return columnValue(std::move(v), kind);
        default:
            return true;
        }
    }

    bool start(bool object)
    {
        if (depth_ + 1 > backup_limits::kJsonDepth) {
            syntaxFault = true;
            return false;
        }
        if (skipping_) {
            ++depth_;
            return true;
        }
        switch (depth_) {
        case 0:
            if (!object) {
                syntaxFault = true;
                return false;
            }
            break;
        case 1:
            if (key_ == QStringLiteral("tables")) {
                if (!noteTablesMember(object))
                    return skip();
            } else {
                return skip();
            }
            break;
        case 2:
            if (!inTables_ || table_ < 0)
                return skip();
            if (object) {
                fault(table_, tableMessage());
                return stopAtFault_ ? false : skip();
            }
            break;
        case 3:
            if (table_ < 0)
                return skip();
            if (!object) {
                fault(table_, rowMessage());
                return stopAtFault_ ? false : skip();
            }
            row_.values.resize(0); // keeps the capacity for the next row
            seenColumns_ = 0;
            nextColumn_ = 0;
            rowHidden_ = false;
            rowFaulted_ = tableFault[size_t(table_)].has_value();
            break;
        case 4:
            columnValue(SqlValue {}, Kind::other);
            return stopAtFault_ && anyFault() ? false : skip();
        default:
            return skip();
        }
        ++depth_;
        return true;
    }

    bool end()
    {
        --depth_;
        if (skipping_) {
            if (depth_ == skipUntil_)
                skipping_ = false;
            return true;
        }
        if (depth_ == 1 && inTables_)
            inTables_ = false;
        else if (depth_ == 3 && table_ >= 0)
            return rowDone();
        return true;
    }

    bool skip()
    {
        skipping_ = true;
        skipUntil_ = depth_;
        ++depth_;
        return true;
    }

    // "tables" seen as the root's member; whether its value opens the object of tables.
    bool noteTablesMember(bool object)
    {
        if (tablesSeen || !object) {
            tablesFault = true;
            tablesSeen = true;
            return false;
        }
        tablesSeen = true;
        inTables_ = true;
        return true;
    }

    bool tableKey()
    {
        table_ = -1;
        if (!findTableSchema(key_)) {
            if (!unknownTable)
                unknownTable = key_;
            return !stopAtFault_;
        }
        const int index = int(backupTableNames().indexOf(key_));
        if (index < 0) // staff accounts and the machine's store: never read
            return true;
        table_ = index;
        if (fileOrder.contains(index)) // a second member of one table
            return fault(index, tableMessage());
        fileOrder.append(index);
        return true;
    }

    bool columnKey(const char *name, qsizetype size)
    {
        const auto &names = columnNames_[size_t(table_)];
        const auto matches = [&](qsizetype at) {
            const QByteArray &utf8 = names.at(at).first;
            return utf8.size() == size && std::memcmp(utf8.constData(), name, size_t(size)) == 0;
        };
        // The program writes every row's members in the table's column order: the column
        // after the last one is nearly always the one named.
        qsizetype index = nextColumn_;
        if (index >= names.size() || !matches(index)) {
            index = 0;
            while (index < names.size() && !matches(index))
                ++index;
        }
        column_ = index < names.size() ? names.at(index).second : nullptr;
        nextColumn_ = index + 1;
        if (rowFaulted_)
            return true;
        if (!column_)
            return fault(table_, QStringLiteral("Bảng %1 có cột lạ: %2.")
                                     .arg(quoted(tableName()), quoted(QString::fromUtf8(name, size))));
        const quint64 bit = index < 64 ? quint64(1) << index : 0;
        if (seenColumns_ & bit) // one column twice: the row is not a row of the table
            return fault(table_, rowMessage());
        seenColumns_ |= bit;
        return true;
    }

    bool columnValue(SqlValue v, Kind kind)
    {
        if (rowFaulted_ || !column_)
            return true;
        const bool textColumn = column_->kind == ColumnKind::text;
        const bool fits = kind == Kind::null || (textColumn ? kind == Kind::text : kind == Kind::whole);
        if (!fits)
            return fault(table_, QStringLiteral("Bảng %1, cột %2 có giá trị sai kiểu.")
                                     .arg(quoted(tableName()), quoted(column_->name)));
        // The bounds the stores keep on what they write: a row past them never came from
        // this program, and would land in the database as no screen expects.
        if (kind == Kind::text && !withinBounds(*column_, text_))
            return fault(table_, QStringLiteral("Bảng %1, cột %2 có giá trị dài hoặc ngắn quá mức cho phép.")
                                     .arg(quoted(tableName()), quoted(column_->name)));
        if (const auto *flag = std::get_if<qint64>(&v);
            flag && *flag == 0 && column_->name == QStringView(u"is_active"))
            rowHidden_ = true;
        if (keepingValues())
            row_.values.append({column_->name, std::move(v)});
        return true;
    }

    // Whether the rows of the current table go to the sink.
    bool keepingValues() const { return sink_ && (!only_ || *only_ == table_); }

    bool rowDone()
    {
        ++counts[size_t(table_)];
        if (rowHidden_)
            ++hidden[size_t(table_)];
        if (!rowFaulted_ && sink_ && (!only_ || *only_ == table_))
            (*sink_)(table_, row_);
        return true;
    }

    bool fault(int table, const QString &message)
    {
        if (table == table_)
            rowFaulted_ = true;
        if (!tableFault[size_t(table)])
            tableFault[size_t(table)] = message;
        return !stopAtFault_;
    }

    QString tableName() const { return backupTableNames().at(table_); }
    QString tableMessage() const
    {
        return QStringLiteral("Bảng %1 không đúng định dạng.").arg(quoted(tableName()));
    }
    QString rowMessage() const
    {
        return QStringLiteral("Bảng %1 có dòng không hợp lệ.").arg(quoted(tableName()));
    }

    // Whether a text (UTF-8) lies within the bounds the stores keep, counted in UTF-16 units:
    // the column's own, and for a picture the Base64 text of the largest picture the money
    // book takes.
    static bool withinBounds(const ColumnSpec &column, std::string_view utf8)
    {
        static const ColumnSpec *const picture
            = findTableSchema(u"money_attachments")->column(u"data_base64");
        constexpr int kPictureText = int((MoneyRepository::maxAttachmentBytes + 2) / 3 * 4);
        const int min = column.options.minLength;
        const int max = &column == picture ? kPictureText : column.options.maxLength;
        const auto bytes = qsizetype(utf8.size());
        // A UTF-8 text has at least as many bytes as UTF-16 units, and at most three per unit.
        if ((min < 0 || bytes >= qsizetype(min) * 3) && (max < 0 || bytes <= max))
            return true;
        qsizetype units = 0;
        for (const char c : utf8) {
            const auto byte = quint8(c);
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1; // four bytes: a surrogate pair
        }
        return (min < 0 || units >= min) && (max < 0 || units <= max);
    }

    const Sink *sink_;
    std::optional<int> only_;
    bool stopAtFault_;
    std::array<const TableSchema *, kBackupTableCount> schemas_ {};
    std::array<QList<std::pair<QByteArray, const ColumnSpec *>>, kBackupTableCount> columnNames_ {};
    quint64 seenColumns_ = 0;
    qsizetype nextColumn_ = 0; // where the next member's column is looked for first

    int depth_ = 0;
    bool skipping_ = false;
    int skipUntil_ = 0;
    bool inTables_ = false;
    QString key_;
    int table_ = -1;
    const ColumnSpec *column_ = nullptr;
    std::string_view text_; // the text value being handled, during String()
    BackupRow row_;
    bool rowFaulted_ = false;
    bool rowHidden_ = false;
};

// One pass over "data.json": parse, then inflate the rest so that size and checksum cover
// every byte. Returns whether the entry inflated soundly and its checksum.
struct DataPass
{
    bool sound = false;
    QString sha256;
};

DataPass runDataPass(zip_t *zip, zip_uint64_t index, qint64 declared, DataHandler &handler,
                     const Cancellation &cancel = {})
{
    Entry entry = openEntry(zip, index);
    EntryStream stream(entry.get(), declared, cancel);
    CappedStack stack;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, CappedStack> reader(&stack);
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult result;
    try {
        result = reader.Parse<flags>(stream, handler);
    } catch (const ValueTooLong &) {
        handler.valueTooLong = true;
    }
    // Such a file is refused as it stands: nothing after the string is worth inflating.
    if (handler.valueTooLong)
        return DataPass {};
    // The handler stops the reader only after noting why; any other stop is bad JSON.
    if (result.IsError() && result.Code() != rapidjson::kParseErrorTermination)
        handler.syntaxFault = true;
    // A NUL byte ends the text for the reader: anything after it is not JSON.
    if (stream.drain() && !result.IsError())
        handler.syntaxFault = true;
    cancel.check();
    return DataPass {stream.sound(), stream.sha256()};
}

QByteArray readManifest(zip_t *zip, const Archive &archive)
{
    Entry entry = openEntry(zip, archive.manifest);
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(archive.manifestSize, 1 << 20)));
    std::array<char, 64 * 1024> buffer {};
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0)
            fail(kDamaged);
        if (n == 0)
            break;
        if (bytes.size() + n > archive.manifestSize)
            fail(kDamaged);
        bytes.append(buffer.data(), qsizetype(n));
    }
    if (bytes.size() != archive.manifestSize)
        fail(kDamaged);
    return bytes;
}

} // namespace

qint64 declaredDataSize(const QString &path)
{
    try {
        return openArchive(path, {}, {}).dataSize;
    } catch (const BackupException &) {
        return 0; // the check itself says what is wrong with the file
    }
}

QString notABackupText()
{
    return QStringLiteral("Không đọc được tệp. Đây không phải bản sao lưu Korvane.");
}

bool mayHoldSomeBackup(QIODevice &file)
{
    if (isEncryptedBackup(file))
        return true;
    // A backup's directory lists its two entries: a longer one is read no further than that.
    constexpr int kNamesLooked = 64;
    if (const auto names = zipDirectoryNames(file, kNamesLooked))
        return names->contains(kManifestName);
    return beginsAsBackup(file);
}

CheckedBackup checkBackupFile(const QString &path, const Cancellation &cancel)
{
    return checkBackupFile(path, cancel, {});
}

CheckedBackup checkBackupFile(const QString &path, const Cancellation &cancel,
                              const std::function<void(int, const BackupRow &)> &sink)
{
    if (QFileInfo(path).size() > backup_limits::kPlainFile)
        fail(backup_limits::fileTooLargeText());
    const QString unreadable = notABackupText();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(unreadable);
        if (isEncryptedBackup(file))
            fail(QStringLiteral(
                "Tệp sao lưu được mã hóa. Hãy nhập mật khẩu hoặc mã khôi phục sao lưu để mở."));
    }
    const Archive archive = openArchive(
        path, unreadable, QStringLiteral("Tệp không đúng cấu trúc bản sao lưu Korvane."));
    zip_t *zip = archive.zip.get();

    // The program writes a few hundred bytes: a manifest past its cap is no manifest of ours.
    if (archive.manifestSize > backup_limits::kManifest)
        fail(kDamaged);
    const auto manifest = backup_json::parse(readManifest(zip, archive));
    if (!manifest || !manifest->IsObject())
        fail(kDamaged);
    if (archive.dataSize > backup_limits::kData)
        fail(kTooMuchData);

    DataHandler handler(sink ? &sink : nullptr, std::nullopt, false);
    const DataPass pass = runDataPass(zip, archive.data, archive.dataSize, handler, cancel);
    if (!pass.sound)
        fail(kDamaged);

    const auto *format = backup_json::member(*manifest, "format");
    if (!format || backup_json::text(*format) != QStringLiteral("dravelo-backup"))
        fail(QStringLiteral("Tệp không phải bản sao lưu Korvane."));
    const auto *formatVersionValue = backup_json::member(*manifest, "formatVersion");
    const auto *schemaVersionValue = backup_json::member(*manifest, "schemaVersion");
    const auto formatVersion = formatVersionValue ? backup_json::wholeNumber(*formatVersionValue) : std::nullopt;
    const auto schemaVersion = schemaVersionValue ? backup_json::wholeNumber(*schemaVersionValue) : std::nullopt;
    if (!formatVersion || !schemaVersion)
        fail(kDamaged);
    if (*formatVersion > 1 || *schemaVersion > AppDatabase::schemaVersion)
        fail(QStringLiteral(
            "Bản sao lưu được tạo bởi phiên bản Korvane mới hơn. Hãy cập nhật ứng dụng."));
    const auto *sha = backup_json::member(*manifest, "dataSha256");
    if (!sha || backup_json::text(*sha) != pass.sha256)
        fail(QStringLiteral(
            "Tệp sao lưu bị hỏng hoặc đã bị chỉnh sửa (sai mã kiểm tra SHA-256)."));

    if (handler.syntaxFault)
        fail(QStringLiteral("Dữ liệu trong tệp sao lưu bị hỏng."));
    if (!handler.tablesSeen || handler.tablesFault)
        fail(QStringLiteral("Dữ liệu trong tệp sao lưu không đúng định dạng."));
    if (handler.unknownTable)
        fail(QStringLiteral("Bản sao lưu chứa bảng lạ: %1.").arg(quoted(*handler.unknownTable)));
    for (const auto &fault : handler.tableFault)
        if (fault)
            fail(*fault);

    const auto *created = backup_json::member(*manifest, "createdAt");
    const auto createdAt = created ? backup_json::parseIso(backup_json::textForm(*created)) : std::nullopt;
    if (!createdAt)
        fail(kDamaged);

    CheckedBackup checked;
    checked.manifest.schemaVersion = *schemaVersion;
    const auto *app = backup_json::member(*manifest, "appVersion");
    checked.manifest.appVersion = app ? backup_json::textForm(*app) : QStringLiteral("null");
    checked.manifest.createdAt = createdAt->at;
    checked.manifest.createdAtMicros = createdAt->subMillisecondMicros;
    checked.dataSha256 = pass.sha256;
    for (const qint64 count : handler.counts)
        checked.counts.append(count);
    for (const qint64 count : handler.hidden)
        checked.hiddenCounts.append(count);
    checked.fileOrder = handler.fileOrder;
    return checked;
}

void streamBackupRows(const QString &path, const QString &dataSha256, std::optional<int> onlyTable,
                      const std::function<void(int, const BackupRow &)> &sink)
{
    const QString invalid = QStringLiteral(
        "Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại được giữ nguyên.");
    const Archive archive = openArchive(path, invalid, invalid);
    if (archive.dataSize > backup_limits::kData)
        fail(invalid);
    DataHandler handler(&sink, onlyTable, true);
    const DataPass pass = runDataPass(archive.zip.get(), archive.data, archive.dataSize, handler);
    if (!pass.sound || handler.anyFault() || !handler.tablesSeen || pass.sha256 != dataSha256)
        fail(invalid);
}
