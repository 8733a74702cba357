// Writes the starting corpus of the decodeMessage fuzzer: one file per message, each the
// encoding of a message shaped like those the two machines exchange (handshake maps, remote
// requests, answers, row sets, notices) or of one value kind at the edges of its encoding
// (size forms, alignment, nesting). The fuzzer mutates these instead of starting from nothing.
//
// Usage: decode_message_seeds OUTPUT_FOLDER (the folder is emptied first).

#include "domain/app_exception.h"
#include "lan/message_codec.h"
#include "lan/remote_protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps an empty value in one list after another. The innermost value counts as a level: levels 1
// gives the bare value, and levels 3 gives a list holding a list holding it, because the loop runs
// levels - 1 times.
LanValue nestedLists(int levels)
{
    LanValue value;
    for (int i = 1; i < levels; ++i)
        value = LanValue::List {value};
    return value;
}

QList<std::pair<QString, LanValue>> messages()
{
    // Fixed filler bytes, so each run writes the same corpus; only the lengths, 32 and 64, matter
    // to the shape of the messages built from them.
    const QByteArray key32(32, '\x5a');
    const QByteArray signature(64, '\x3c');

    // Each row lists its cells in the order of the columns, and the second leaves two of them
    // null. 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so a trip through
    // floating point would change it and show up in the comparison in main.
    SqlResult rows;
    rows.columns = QStringList {u"id"_s, u"name"_s, u"price_vnd"_s, u"photo"_s, u"ratio"_s};
    rows.rows = {
        {qint64(1), u"Cà phê sữa đá"_s, qint64(29000), QByteArray("\x89PNG", 4), 0.5},
        {qint64(9007199254740993LL), u"Bánh mì"_s, SqlValue(), SqlValue(), -1.25},
    };
    // One update names its kind and the other leaves it out, so the notice seed covers both forms
    // of the optional.
    const TableUpdates updates {{u"orders"_s, UpdateKind::insert}, {u"order_items"_s, std::nullopt}};

    // Each name also becomes the file name in main, so it must be unique: a second entry with the
    // same name would overwrite the first. Several numbers are chosen to cross a width: 1 << 33
    // and 1 << 40 do not fit in 32 bits, 300 letters "đ" take 600 bytes in UTF-8 and so pass 255,
    // and 66000 bytes pass 65535.
    return {
        {u"hello"_s, LanValue::Map {{u"t"_s, u"hello"_s}, {u"v"_s, 1}, {u"app"_s, u"1.1.0"_s},
                         {u"schema"_s, 7}, {u"mode"_s, u"pair"_s}, {u"cid"_s, key32}, {u"e"_s, key32}}},
        {u"hello2"_s, LanValue::Map {{u"t"_s, u"hello2"_s}, {u"e"_s, key32}, {u"sid"_s, key32},
                          {u"sig"_s, signature}}},
        {u"auth"_s, LanValue::Map {{u"t"_s, u"auth"_s}, {u"sig"_s, signature}, {u"name"_s, u"Máy quầy 2"_s}}},
        {u"ok"_s, LanValue::Map {{u"t"_s, u"ok"_s}, {u"shop"_s, u"Quán Cà Phê Sáng"_s}}},
        {u"reject"_s, LanValue::Map {{u"t"_s, u"reject"_s}, {u"msg"_s, u"Máy chủ từ chối kết nối."_s}}},
        {u"server_info"_s, LanValue::List {0, 0, LanValue::List {13, u"sqlite"_s}}},
        {u"open"_s, LanValue::List {0, 1, LanValue::List {6, 7, LanValue()}}},
        {u"statement"_s,
            LanValue::List {0, 2, LanValue::List {3, 3, u"SELECT * FROM orders WHERE id = ?1 AND code = ?2"_s,
                                      remote::argsToWire({qint64(5), u"A-12"_s, 2.5, QByteArray("ab")}),
                                      LanValue()}}},
        {u"batch"_s, LanValue::List {0, 3, LanValue::List {4, LanValue::List {
                                               LanValue::List {u"DELETE FROM carts"_s, LanValue::List {}},
                                               LanValue::List {u"INSERT INTO carts (id) VALUES (?1)"_s,
                                                   remote::argsToWire({qint64(1) << 40})}}, 4}}},
        {u"control"_s, LanValue::List {0, 4, LanValue::List {5, 0, 4}}},
        {u"rows"_s, LanValue::List {1, 2, remote::rowsToWire(rows)}},
        {u"number"_s, LanValue::List {1, 5, remote::numberResult(qint64(1) << 33)}},
        {u"failure"_s, remote::errorResponse(6,
                           std::make_exception_ptr(AppException(u"Vui lòng đăng nhập."_s)))},
        {u"cancelled"_s, LanValue::List {3, 7}},
        {u"notice"_s, LanValue::List {0, 8, remote::noticeOf(updates)}},
        {u"int32_array"_s, LanValue::List {1, LanValue(LanValue::Int32Array {1, -1, 70000})}},
        {u"int64_array"_s, LanValue(LanValue::Int64Array {qint64(1) << 50, -2})},
        {u"float32_array"_s, LanValue::List {u"x"_s, LanValue(LanValue::Float32Array {0.5f, -2.f})}},
        {u"float64_array"_s, LanValue::List {true, LanValue(LanValue::Float64Array {1.5, 1e300})}},
        {u"doubles"_s, LanValue::List {1.5, false, -0.0, 3.25}},
        {u"size_u16"_s, LanValue(QString(300, u'đ'))},
        {u"size_u32"_s, LanValue(QByteArray(66000, '\x01'))},
        {u"map_keys"_s, LanValue::Map {{qint64(5), LanValue()}, {true, 2.0}, {QByteArray("k"), u"v"_s}}},
        {u"deep"_s, nestedLists(maxMessageDepth)},
    };
}

} // namespace

// Exits with 2 for a wrong call and 1 when the folder, a round trip or a write fails. It stops at
// the first failure, leaving the seeds written before it in the folder.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_message_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    QDir folder(QFile::decodeName(argv[1]));
    // removeRecursively deletes the folder itself along with its contents, so mkpath has to create
    // it again. A folder that does not exist yet skips the removal. Starting empty keeps seeds
    // that were renamed or dropped from lingering in the corpus.
    if ((folder.exists() && !folder.removeRecursively()) || !folder.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot prepare %s\n", argv[1]);
        return 1;
    }
    for (const auto &[name, value] : messages()) {
        const QByteArray bytes = encodeMessage(value);
        // A seed that does not decode would only teach the fuzzer the rejection path.
        if (decodeMessage(bytes) != value) {
            std::fprintf(stderr, "seed %s does not read back\n", qPrintable(name));
            return 1;
        }
        QFile file(folder.filePath(name));
        // A short write counts as a failure too, since a truncated seed would no longer be the
        // message that was just checked. The file closes at the end of each turn of the loop.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
