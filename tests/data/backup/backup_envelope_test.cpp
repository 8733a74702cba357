#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_limits.h"
#include "support/qt_printers.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>

namespace {

const QString kFormat = QStringLiteral("Tệp sao lưu mã hóa bị hỏng hoặc không đúng định dạng.");
const QString kOpen
    = QStringLiteral("Không mở được tệp: sai mật khẩu/mã khôi phục, hoặc tệp đã bị chỉnh sửa.");
const QString kPassword = QStringLiteral("mật khẩu rất dài 2026");
const QString kCode = QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-23");
const QByteArray kSalt = QByteArray(16, '\x07');
constexpr int kFastCount = 1000;

QList<BackupRecipient> recipients(int iterations = kFastCount)
{
    const auto normalized = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23");
    return {
        BackupRecipient {kPasswordRecipient,
                         publicKeyOf(passwordKeyPair(kPassword, kSalt, iterations)), kSalt,
                         iterations},
        BackupRecipient {kRecoveryRecipient, publicKeyOf(recoveryKeyPair(normalized)), {}, {}},
    };
}

QByteArray encrypt(const QByteArray &content, const QList<BackupRecipient> &to = recipients(),
                   const QString &appVersion = QStringLiteral("1.1.0"))
{
    return encryptBackup(content, to, appVersion,
                         QDateTime(QDate(2026, 3, 4), QTime(12, 6, 7, 123)), 7);
}

QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const BackupException &e) {
        return e.message();
    }
    return QStringLiteral("<no BackupException>");
}

quint32 headerLength(const QByteArray &file)
{
    return (quint32(quint8(file[8])) << 24) | (quint32(quint8(file[9])) << 16)
        | (quint32(quint8(file[10])) << 8) | quint32(quint8(file[11]));
}

// The file with its header rewritten by `edit`, the body and tag kept.
QByteArray withHeader(const QByteArray &file, const std::function<void(rapidjson::Document &)> &edit)
{
    const quint32 length = headerLength(file);
    rapidjson::Document doc;
    const QByteArray header = file.mid(12, length);
    doc.Parse(header.constData(), size_t(header.size()));
    edit(doc);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    const QByteArray newHeader(out.GetString(), qsizetype(out.GetSize()));
    const quint32 n = quint32(newHeader.size());
    QByteArray result = file.left(8);
    result.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return result + newHeader + file.mid(12 + length);
}

rapidjson::Value &recipient(rapidjson::Document &doc, int index)
{
    return doc["recipients"][rapidjson::SizeType(index)];
}

QByteArray rawEnvelope(quint32 length, qsizetype headerBytes, qsizetype tail)
{
    QByteArray file = QByteArrayLiteral("DRAVELO\x02");
    file.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8))
        .append(char(length));
    return file + QByteArray(headerBytes, ' ') + QByteArray(tail, '\0');
}

} // namespace

TEST(BackupEnvelope, OpensWithEitherSecretAndEveryFileIsFresh)
{
    const QByteArray content = QByteArray("PK\x03\x04 nội dung sao lưu ") .repeated(20000); // > 256 KiB
    const QByteArray first = encrypt(content);
    const QByteArray second = encrypt(content);
    EXPECT_NE(first, second);
    EXPECT_TRUE(isEncryptedBackup(first));
    EXPECT_EQ(first.size(), 12 + qsizetype(headerLength(first)) + content.size() + 16);

    for (const QByteArray &file : {first, second}) {
        EXPECT_EQ(decryptBackupWithPassword(file, kPassword), content);
        // The code as people type it: lower case, spaces and dashes.
        EXPECT_EQ(decryptBackupWithRecoveryCode(file, QStringLiteral(" abcd efgh-jklm npqr stuv wxyz 23 ")),
                  content);
    }
    const BackupHeaderInfo info = readBackupHeader(first);
    EXPECT_EQ(info.recipientIds, (QStringList {kPasswordRecipient, kRecoveryRecipient}));
    EXPECT_EQ(info.schemaVersion, 7);
    EXPECT_EQ(info.appVersion, QStringLiteral("1.1.0"));
    EXPECT_EQ(info.createdAt, QDateTime(QDate(2026, 3, 4), QTime(12, 6, 7, 123)));
    const auto params = passwordKdfParams(first);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->iterations, kFastCount);
    EXPECT_EQ(params->salt, kSalt);
}

TEST(BackupEnvelope, HeaderIsCompactJsonWithMembersInOrder)
{
    const QByteArray file = encrypt("x", {recipients().at(0)});
    const QByteArray header = file.mid(12, headerLength(file));
    const QString text = QString::fromUtf8(header);
    const QString utc = QDateTime(QDate(2026, 3, 4), QTime(12, 6, 7, 123)).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "{\"format\":\"dravelo-backup-encrypted\",\"formatVersion\":2,"
        "\"createdAt\":\"%1Z\",\"schemaVersion\":7,\"appVersion\":\"1.1.0\","
        "\"nonce\":\"").arg(utc)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"recipients\":[{\"id\":\"password\",\"epk\":\"")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(",\"salt\":\"BwcHBwcHBwcHBwcHBwcHBw==\",\"iter\":1000}]}")));
    EXPECT_FALSE(text.contains(QLatin1Char(' ')));
}

TEST(BackupEnvelope, RealIterationCountRoundTrip)
{
    const QByteArray file = encrypt("inhalt", recipients(600000));
    EXPECT_EQ(passwordKdfParams(file)->iterations, 600000);
    EXPECT_EQ(decryptBackupWithPassword(file, kPassword), "inhalt");
    EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(file, kPassword + QLatin1Char('x')); }), kOpen);
}

TEST(BackupEnvelope, EmptyContentAndHeaderLengthBounds)
{
    const QByteArray empty = encrypt({});
    EXPECT_EQ(empty.size(), qsizetype(headerLength(empty)) + 28);
    EXPECT_EQ(decryptBackupWithPassword(empty, kPassword), QByteArray());

    // Pad the version text until the header is exactly the largest allowed.
    const qsizetype base = headerLength(encrypt("c", recipients(), QString()));
    const QByteArray largest = encrypt("c", recipients(), QString(16384 - base, QLatin1Char('v')));
    ASSERT_EQ(headerLength(largest), 16384u);
    EXPECT_EQ(decryptBackupWithRecoveryCode(largest, kCode), "c");

    EXPECT_EQ(messageOf([&] { readBackupHeader(rawEnvelope(16385, 16385, 16)); }), kFormat);
    EXPECT_EQ(messageOf([&] { readBackupHeader(rawEnvelope(0, 0, 16)); }), kFormat);
    EXPECT_EQ(messageOf([&] { readBackupHeader(rawEnvelope(100, 100, 15)); }), kFormat); // no room for the tag
    EXPECT_FALSE(isEncryptedBackup(QByteArrayLiteral("DRAVELO\x02\0\0\0")));
    EXPECT_THROW(encrypt("c", {}), std::invalid_argument);
}

TEST(BackupEnvelope, AFlippedByteInEachRegionGivesItsMessage)
{
    const QByteArray file = encrypt(QByteArray(1000, 'a'));
    const qsizetype length = headerLength(file);
    const qsizetype appVersionAt = file.indexOf("1.1.0");
    struct Case { const char *region; qsizetype offset; QString message; };
    const Case cases[] = {
        {"magic", 3, kFormat},
        {"version byte of the magic", 7, kFormat},
        // A length past the largest header. (Off by one instead, it may take in a body byte
        // that happens to be white space: the header still reads, the body is short, and the
        // file is reported as incomplete, which is as true.)
        {"header length", 9, kFormat},
        // The secret opened the data key: what fails is the file, never the password.
        {"header text inside a string", appVersionAt, incompleteBackupText()},
        {"header syntax", 12, kFormat},
        {"body", 12 + length + 10, incompleteBackupText()},
        {"tag", file.size() - 1, incompleteBackupText()},
    };
    for (const Case &c : cases) {
        QByteArray broken = file;
        broken[c.offset] = char(broken[c.offset] ^ 0x01);
        EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(broken, kPassword); }), c.message)
            << c.region;
        EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode(broken, kCode); }), c.message)
            << c.region;
    }
    EXPECT_FALSE(isEncryptedBackup(QByteArray(file).replace(0, 1, "d")));
}

TEST(BackupEnvelope, PasswordRecipientCountMustBeInRange)
{
    const QByteArray file = encrypt("c");
    struct Case { qint64 iter; bool accepted; };
    for (const Case c : {Case {999, false}, Case {1000, true}, Case {10000000, true}, Case {10000001, false}}) {
        const QByteArray edited = withHeader(file, [&](rapidjson::Document &doc) {
            recipient(doc, 0)["iter"].SetInt64(c.iter);
        });
        if (c.accepted)
            EXPECT_EQ(passwordKdfParams(edited)->iterations, c.iter);
        else
            EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(edited, kPassword); }), kFormat) << c.iter;
    }
    const QByteArray badSalt = withHeader(file, [](rapidjson::Document &doc) {
        recipient(doc, 0)["salt"].SetInt(5);
    });
    EXPECT_EQ(messageOf([&] { passwordKdfParams(badSalt); }), kFormat);
}

TEST(BackupEnvelope, RecipientAndSecretFaults)
{
    const QByteArray recoveryOnly = encrypt("c", {recipients().at(1)});
    EXPECT_FALSE(passwordKdfParams(recoveryOnly));
    EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(recoveryOnly, kPassword); }), kOpen);
    EXPECT_EQ(decryptBackupWithRecoveryCode(recoveryOnly, kCode), "c");

    // Symbols outside the alphabet, or the wrong count, are refused before any cryptography:
    // the damaged file would otherwise give the format message.
    const QString codeMessage = QStringLiteral("Mã khôi phục sao lưu gồm 26 ký tự (chữ và số).");
    for (const QString &bad : {QStringLiteral("IBCD-EFGH-JKLM-NPQR-STUV-WXYZ-23"),
                               QStringLiteral("OBCD-EFGH-JKLM-NPQR-STUV-WXYZ-23"),
                               QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2")})
        EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode("garbage", bad); }), codeMessage);
    EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode(recoveryOnly, QStringLiteral("ZZZZ-EFGH-JKLM-NPQR-STUV-WXYZ-23")); }),
              kOpen);

    const QByteArray file = encrypt("c");
    auto withW = [&](int bytes) {
        return withHeader(file, [&](rapidjson::Document &doc) {
            const QByteArray w = QByteArray(bytes, 'w').toBase64();
            recipient(doc, 1)["w"].SetString(w.constData(), rapidjson::SizeType(w.size()), doc.GetAllocator());
        });
    };
    EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode(withW(15), kCode); }), kFormat);
    EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode(withW(16), kCode); }), kOpen);
    EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode(withW(47), kCode); }), kOpen);

    const QByteArray badNonce = withHeader(file, [](rapidjson::Document &doc) { doc["nonce"].SetString("%%%"); });
    EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(badNonce, kPassword); }), kFormat);
    const QByteArray notList = withHeader(file, [](rapidjson::Document &doc) { doc["recipients"].SetInt(1); });
    EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(notList, kPassword); }), kFormat);
    EXPECT_EQ(messageOf([&] { readBackupHeader(notList); }), kFormat);
    const QByteArray badEpk = withHeader(file, [](rapidjson::Document &doc) { recipient(doc, 1)["epk"].SetString("AAAA"); });
    EXPECT_EQ(messageOf([&] { decryptBackupWithRecoveryCode(badEpk, kCode); }), kOpen);
    const QByteArray otherFormat = withHeader(file, [](rapidjson::Document &doc) { doc["formatVersion"].SetInt(3); });
    EXPECT_EQ(messageOf([&] { readBackupHeader(otherFormat); }), kFormat);
    const QByteArray badDate = withHeader(file, [](rapidjson::Document &doc) { doc["createdAt"].SetString("hôm qua"); });
    EXPECT_EQ(messageOf([&] { readBackupHeader(badDate); }), kFormat);
    // A header without recipients is still a well-formed header.
    const QByteArray none = withHeader(file, [](rapidjson::Document &doc) { doc["recipients"].SetArray(); });
    EXPECT_TRUE(readBackupHeader(none).recipientIds.isEmpty());
}

TEST(BackupEnvelope, TooLargeFileIsRefusedBeforeDecryption)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.korvane")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(encrypt("c"));
    ASSERT_TRUE(file.resize(backup_limits::kEnvelopeFile + 1)); // sparse: costs no disk
    QByteArray sink;
    QBuffer out(&sink);
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(messageOf([&] { decryptBackupWithPassword(file, out, kPassword); }),
              QStringLiteral("Tệp quá lớn để là bản sao lưu của Korvane."));
}

TEST(BackupEnvelope, MutatedEnvelopesAlwaysEndInBackupException)
{
    const QByteArray file = encrypt(QByteArray(3000, 'z'));
    QRandomGenerator random(24);
    for (int round = 0; round < 400; ++round) {
        QByteArray mutated = file;
        const int edits = 1 + random.bounded(4);
        for (int i = 0; i < edits; ++i) {
            const int at = random.bounded(int(mutated.size()));
            switch (random.bounded(3)) {
            case 0: mutated[at] = char(random.bounded(256)); break;
            case 1: mutated.truncate(at); break;
            default: mutated.insert(at, char(random.bounded(256))); break;
            }
        }
        if (mutated == file)
            continue;
        EXPECT_THROW(decryptBackupWithPassword(mutated, kPassword), BackupException) << round;
        EXPECT_THROW(decryptBackupWithRecoveryCode(mutated, kCode), BackupException) << round;
    }
}

TEST(BackupEnvelope, PasswordRule)
{
    struct Case { QString password; std::optional<QString> message; };
    const Case cases[] = {
        {QStringLiteral("abcd12345"), QStringLiteral("Mật khẩu sao lưu phải có ít nhất 10 ký tự.")},
        {QString(129, QLatin1Char('a')).replace(0, 4, QStringLiteral("bcde")), QStringLiteral("Mật khẩu sao lưu tối đa 128 ký tự.")},
        {QString(12, QLatin1Char('a')), QStringLiteral("Mật khẩu quá đơn giản, hãy dùng nhiều ký tự khác nhau.")},
        {QStringLiteral("aaabbbcccd"), std::nullopt},
        {QStringLiteral("abababcabc"), QStringLiteral("Mật khẩu quá đơn giản, hãy dùng nhiều ký tự khác nhau.")},
        {QString(128, QLatin1Char('x')).replace(0, 3, QStringLiteral("ạbc")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validateBackupPassword(c.password), c.message) << c.password.toStdString();
}
