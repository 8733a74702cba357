/*
 * Checks a settings store that answers from memory and mirrors its text values to one JSON file in
 * a given folder, then two readers built on it: the LAN server port and the list of paired
 * devices. The file tests write or read device_settings.json directly and compare it with what a
 * store answers. Changes hand back a future, which a test waits for before it looks at the file,
 * while reads from the store need no wait. Tests that need no disk use the memory store.
 */
#include "data/device/device_store.h"
#include "domain/app_exception.h"
#include "lan/key_identity.h"
#include "lan/lan_providers.h"
#include "lan/paired_device.h"
#include "support/case_names.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened and an empty one look the same to the caller: both give empty
// bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, so that function must be void, and a failure
// ends this helper but not the test that called it. The bytes reach the disk when `file` is closed
// on leaving, before a store opens the path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void waitForWrite(const QFuture<void> &future)
{
    ASSERT_TRUE(waitFor([&] { return future.isFinished(); }));
}

class DeviceStoreFile : public ::testing::Test
{
protected:
    QString path() const { return QDir(dir.path()).filePath(u"device_settings.json"_s); }
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, deleted
    // at its end.
    QTemporaryDir dir;
};

// What a hand-edited or damaged file opens as: only string members survive, in file order.
struct LoadCase
{
    const char *name;
    const char *content;
    QList<std::pair<QString, QString>> values;
};

// GoogleTest finds this by argument lookup for its failure messages; without it the struct would
// be printed as raw bytes.
void PrintTo(const LoadCase &c, std::ostream *out)
{
    *out << c.name;
}

class DeviceStoreLoad : public DeviceStoreFile, public ::testing::WithParamInterface<LoadCase>
{ };

TEST_P(DeviceStoreLoad, KeepsOnlyStringMembersInFileOrder)
{
    writeFile(path(), GetParam().content);
    const auto store = DeviceStore::open(dir.path());
    EXPECT_EQ(store->values(), GetParam().values);
}

// In fileOrder the members must come back as b, a, where a QJsonObject would sort them to a, b. In
// otherKindsDropped only lan_mode and name are strings, so seven members shrink to two, and the
// escapes in name are decoded.
INSTANTIATE_TEST_SUITE_P(Files, DeviceStoreLoad,
    ::testing::Values(LoadCase {"array", "[1,2]", {}}, LoadCase {"notJson", "not json {", {}},
        LoadCase {"empty", "", {}},
        LoadCase {"fileOrder", "{\"b\":\"2\",\"a\":\"1\"}", {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}}},
        LoadCase {"otherKindsDropped", "{\"lan_server_port\":48000,\"lan_mode\":\"client\",\"x\":null,\"y\":[\"a\"],"
                  "\"z\":{\"k\":\"v\"},\"t\":true,\"name\":\"Qu\\u00e1n \\\"A\\\"\"}",
            {{u"lan_mode"_s, u"client"_s}, {u"name"_s, u"Quán \"A\""_s}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceStoreFile, CorruptFileIsReplacedByTheFirstWriteAndIsPrivate)
{
    writeFile(path(), "{{{ broken");
    const auto store = DeviceStore::open(dir.path());
    waitForWrite(store->set(u"lan_mode"_s, u"client"_s));
    EXPECT_EQ(readFile(path()), QByteArray("{\"lan_mode\":\"client\"}"));
    // The mask takes in read, write and execute for owner, user, group and others, so a single bit
    // beyond the four expected ones fails the test.
    EXPECT_EQ(QFile::permissions(path()) & 0x7777,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);
    EXPECT_FALSE(QFile::exists(path() + u".tmp"_s));
}

TEST_F(DeviceStoreFile, ChangesShowAtOnceAndQuickWritesKeepEveryKeyInOrder)
{
    const auto store = DeviceStore::open(dir.path());
    store->set(u"b"_s, u"2"_s);
    store->set(u"a"_s, u"1"_s);
    EXPECT_EQ(store->get(u"a"_s), u"1"_s); // before any write has ended
    // Setting b again changes its value but keeps its first place, so the order stays b, a. Only
    // this third future is awaited, yet the file must hold the result of all three calls.
    waitForWrite(store->set(u"b"_s, u"3"_s));
    EXPECT_EQ(readFile(path()), QByteArray("{\"b\":\"3\",\"a\":\"1\"}"));
    EXPECT_EQ(DeviceStore::open(dir.path())->values(),
        (QList<std::pair<QString, QString>> {{u"b"_s, u"3"_s}, {u"a"_s, u"1"_s}}));

    // Removing a key that is not there still writes the file.
    QFile::remove(path());
    waitForWrite(store->remove(u"missing"_s));
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_FALSE(store->get(u"missing"_s));
}

TEST_F(DeviceStoreFile, MissingFolderIsMadeAtTheFirstWrite)
{
    // Neither a nor a/b exists yet, so open must accept a folder that is not there.
    const QString folder = QDir(dir.path()).filePath(u"a/b"_s);
    const auto store = DeviceStore::open(folder);
    waitForWrite(store->set(u"k"_s, u"v"_s));
    EXPECT_EQ(readFile(QDir(folder).filePath(u"device_settings.json"_s)), QByteArray("{\"k\":\"v\"}"));
}

// A reader never sees half a file while writes replace it one after another.
TEST_F(DeviceStoreFile, ReadersSeeTheOldOrTheNewFileNeverHalf)
{
    const auto store = DeviceStore::open(dir.path());
    // The file must exist before the reader starts: a missing file reads as empty bytes, which are
    // no JSON object and would count as torn.
    waitForWrite(store->set(u"seed"_s, QString(2000, u'x')));
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!stop) {
            const QByteArray bytes = readFile(path());
            if (!QJsonDocument::fromJson(bytes).isObject())
                ++torn;
        }
    });
    QFuture<void> last;
    // The value grows by ten characters a round, so the file keeps changing length; the last one
    // is 199 followed by 1990 times y.
    for (int i = 0; i < 200; ++i)
        last = store->set(u"n"_s, QString::number(i) + QString(i * 10, u'y'));
    // A failed wait returns only from the helper, so the reader is still stopped and joined.
    // Destroying a thread that was not joined would end the whole process.
    waitForWrite(last);
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(readFile(path()).contains("\"n\":\"199"));
}

TEST(DeviceStoreMemory, AnswersWhatWasSetAndWritesNothing)
{
    const auto store = DeviceStore::memory();
    const QFuture<void> done = store->set(u"print_mode"_s, u"escpos"_s);
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(store->get(u"print_mode"_s), u"escpos"_s);
    EXPECT_TRUE(store->filePath().isEmpty());
    EXPECT_THROW(DeviceStore::open(QString()), AppException);
}

struct PortCase
{
    std::optional<QString> stored;
    int port;
};

void PrintTo(const PortCase &c, std::ostream *out)
{
    *out << (c.stored ? '"' + c.stored->toStdString() + '"' : std::string("nothing stored")) << " gives "
         << c.port;
}

class ServerPort : public ::testing::TestWithParam<PortCase>
{ };

TEST_P(ServerPort, OnlyWholeNumbersFrom1024To65535)
{
    const auto store = DeviceStore::memory();
    if (GetParam().stored)
        store->set(u"lan_server_port"_s, *GetParam().stored);
    // 80 is below the range and 70000 above it, so both give the default 47600, as do abc and no
    // value; the two ends, 1024 and 65535, are kept.
    EXPECT_EQ(lanServerPort(*store), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Texts, ServerPort,
    ::testing::Values(PortCase {u"80"_s, 47600}, PortCase {u"70000"_s, 47600},
        PortCase {u"abc"_s, 47600}, PortCase {std::nullopt, 47600}, PortCase {u"1024"_s, 1024},
        PortCase {u"65535"_s, 65535}, PortCase {u"48000"_s, 48000}),
    [](const auto &info) {
        return info.param.stored ? "stored_" + caseName(info.param.stored->toStdString()) : "nothingStored";
    });

TEST(ServerPortFile, NumberInTheFileFallsBackToTheDefault)
{
    QTemporaryDir dir;
    writeFile(QDir(dir.path()).filePath(u"device_settings.json"_s), "{\"lan_server_port\":48000}");
    // 48000 would be a valid port as text, but loading drops members that are not strings, so the
    // port is looked up as if nothing were stored.
    EXPECT_EQ(lanServerPort(*DeviceStore::open(dir.path())), 47600);
}

// ---- Paired devices

TEST(PairedDevice, JsonKeepsMemberOrderAndLeavesOutAMissingLastSeen)
{
    const KeyIdentity id = KeyIdentity::generate();
    PairedDevice device {id.publicKey(), u"Quầy \"2\""_s,
        QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10, 11)), std::nullopt};
    const QByteArray json = device.toJson();
    EXPECT_TRUE(json.startsWith("{\"key\":\"" + id.publicKey().toBase64() + "\",\"name\":"));
    EXPECT_TRUE(json.endsWith(",\"addedAt\":\"2026-03-05T08:09:10.011\"}")) << json.toStdString();
    const auto back = PairedDevice::fromJson(QJsonDocument::fromJson(json).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, device.name);
    EXPECT_EQ(back->addedAt, device.addedAt);
    EXPECT_FALSE(back->lastSeen);
    EXPECT_EQ(back->id(), fingerprintOf(id.publicKey()));
    EXPECT_EQ(back->id().size(), 16);

    // QTime(9, 0) has no seconds, yet they are written out with three decimals, and lastSeen
    // follows addedAt as the last member.
    device.lastSeen = QDateTime(QDate(2026, 3, 6), QTime(9, 0));
    EXPECT_TRUE(device.toJson().endsWith(",\"lastSeen\":\"2026-03-06T09:00:00.000\"}"));
}

TEST(PairedDevice, UnreadableEntriesAreSkippedAndAnUnreadableListIsEmpty)
{
    const auto store = DeviceStore::memory();
    const QString key = QString::fromLatin1(QByteArray(32, '\1').toBase64());
    // arg puts the same valid key in place of every %1. A and D are kept: A's six decimals are
    // readable, and D's null lastSeen counts as missing. B falls out for its date, C for its key
    // and 7 for not being an object.
    store->set(PairedDevices::key,
        u"[{\"key\":\"%1\",\"name\":\"A\",\"addedAt\":\"2026-01-02T03:04:05.000123\"},"
        u"{\"key\":\"%1\",\"name\":\"B\",\"addedAt\":\"hôm qua\"},"
        u"{\"key\":\"@@@\",\"name\":\"C\",\"addedAt\":\"2026-01-02T03:04:05\"},"
        u"{\"key\":\"%1\",\"name\":\"D\",\"addedAt\":\"2026-01-02T03:04:05\",\"lastSeen\":null},"
        u"7]"_s.arg(key));
    const QList<PairedDevice> devices = PairedDevices::read(*store);
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(0).name, u"A"_s);
    EXPECT_EQ(devices.at(0).addedAt.time(), QTime(3, 4, 5));
    EXPECT_EQ(devices.at(1).name, u"D"_s);
    EXPECT_FALSE(devices.at(1).lastSeen);

    store->set(PairedDevices::key, u"{\"not\":\"a list\"}"_s);
    EXPECT_TRUE(PairedDevices::read(*store).isEmpty());
    store->set(PairedDevices::key, u"[broken"_s);
    EXPECT_TRUE(PairedDevices::read(*store).isEmpty());
}

} // namespace
