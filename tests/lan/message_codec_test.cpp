/*
 * Checks the message codec against exact byte sequences, then against malformed and randomly
 * damaged input, and ends with the rules for which host addresses are accepted. The tables of
 * cases feed parameterized tests: a value must encode to its listed bytes and those bytes must
 * decode to the value, while each malformed entry must raise a LanException with one fixed
 * sentence. Small builders produce the byte strings, and the nesting builder serves the malformed
 * table, the depth limit test and the fuzz seeds alike. The fuzz loop holds the decoder to the
 * same two outcomes, a value or that sentence.
 */
#include "domain/app_exception.h"
#include "lan/message_codec.h"
#include "support/case_names.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Spaces are stripped before parsing, so they can group a message into type, size, padding and
// payload without changing the bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One value with the bytes it must encode to. The name becomes part of the gtest test name, so it
// must be unique within the table and hold letters, digits or underscores.
struct EncodingCase
{
    const char *name;
    LanValue value;
    QByteArray bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodingCase; otherwise a failure falls back to a generic dump of the struct.
void PrintTo(const EncodingCase &c, std::ostream *out)
{
    *out << c.name;
}

class Encoding : public ::testing::TestWithParam<EncodingCase>
{ };

TEST_P(Encoding, WritesTheExactBytesAndReadsThemBack)
{
    const EncodingCase &c = GetParam();
    // Compared as spaced hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(encodeMessage(c.value).toHex(' '), c.bytes.toHex(' '));
    // Decodes the listed bytes rather than the encoder's output, so a mistake shared by encoder
    // and decoder cannot cancel itself out.
    EXPECT_EQ(decodeMessage(c.bytes), c.value);
}

// Builds a text message of n letters whose size field is spelled out by the caller, not computed,
// so that the table itself pins the form of the size.
QByteArray sizedText(qsizetype n, const char *sizeField)
{
    return hex("07") + hex(sizeField) + QByteArray(n, 'a');
}

// Sizes up to 253 take one byte, up to 65535 take FE and two little-endian bytes, and larger ones
// FF and four: 254 is FE FE00, 65536 is FF 00000100. Doubles and array elements are padded with
// zeros to a multiple of their own width, counted from the start of the message: a lone double has
// 7 padding bytes after its type, but inside a one-item list 3 bytes precede it, so 5 are enough.
// Plain integers follow their type byte unpadded.
INSTANTIATE_TEST_SUITE_P(Values, Encoding,
    ::testing::Values(
        EncodingCase {"null", LanValue(), hex("00")},
        EncodingCase {"booleans", LanValue::List {true, false}, hex("0C 02 01 02")},
        EncodingCase {"emptyList", LanValue::List {}, hex("0C 00")},
        EncodingCase {"emptyMap", LanValue::Map {}, hex("0D 00")},
        EncodingCase {"emptyText", LanValue(QString()), hex("07 00")},
        EncodingCase {"serverInformation",
            LanValue::List {0, 0, LanValue::List {13, u"sqlite"_s}},
            hex("0C 03 03 00000000 03 00000000 0C 02 03 0D000000 07 06 73716C697465")},
        EncodingCase {"doubleAlone", LanValue(1.5), hex("06 00000000000000 000000000000F83F")},
        EncodingCase {"doubleInListAlignedToMessageStart", LanValue::List {1.5},
            hex("0C 01 06 0000000000 000000000000F83F")},
        EncodingCase {"mapInOrder", LanValue::Map {{u"t"_s, u"ping"_s}},
            hex("0D 01 07 01 74 07 04 70696E67")},
        EncodingCase {"largestInt32", LanValue(qint64(2147483647)), hex("03 FFFFFF7F")},
        EncodingCase {"smallestInt32", LanValue(qint64(-2147483648LL)), hex("03 00000080")},
        EncodingCase {"aboveInt32", LanValue(qint64(2147483648LL)), hex("04 0000008000000000")},
        EncodingCase {"belowInt32", LanValue(qint64(-2147483649LL)), hex("04 FFFFFF7FFFFFFFFF")},
        EncodingCase {"textSizeOfUtf8Bytes", LanValue(u"đ"_s), hex("07 02 C491")},
        EncodingCase {"text253", LanValue(QString(253, u'a')), sizedText(253, "FD")},
        EncodingCase {"text254", LanValue(QString(254, u'a')), sizedText(254, "FE FE00")},
        EncodingCase {"text65535", LanValue(QString(65535, u'a')), sizedText(65535, "FE FFFF")},
        EncodingCase {"text65536", LanValue(QString(65536, u'a')), sizedText(65536, "FF 00000100")},
        EncodingCase {"bytesAreType8", LanValue(QByteArray("\x01\x02", 2)), hex("08 02 0102")},
        EncodingCase {"int32Array", LanValue(LanValue::Int32Array {1, -1}),
            hex("09 02 0000 01000000 FFFFFFFF")},
        EncodingCase {"int64ArrayInList", LanValue::List {LanValue(LanValue::Int64Array {2})},
            hex("0C 01 0A 01 00000000 0200000000000000")},
        EncodingCase {"float64Array", LanValue(LanValue::Float64Array {1.5}),
            hex("0B 01 000000000000 000000000000F83F")},
        EncodingCase {"float32Array", LanValue(LanValue::Float32Array {1.5f}),
            hex("0E 01 0000 0000C03F")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Decoding, LegacyTextTypeAndByteOrderMarkAreReadAsText)
{
    // Type 05 decodes to the same value as type 07, so encoding it again would write 07.
    EXPECT_EQ(decodeMessage(hex("05 02 6869")), LanValue(u"hi"_s));
    // A leading byte-order mark is part of the text.
    EXPECT_EQ(decodeMessage(hex("07 03 EFBBBF")).toText(), QString(QChar(0xFEFF)));
}

TEST(Decoding, NestedValuesRoundTripWithMapOrderKept)
{
    // Mixes text, integer and boolean keys, an integer too wide for 32 bits, and a 300-byte array
    // that needs the three-byte size form.
    const LanValue value = LanValue::Map {
        {u"z"_s, LanValue::List {LanValue(), 1.25, qint64(1) << 40, u"Phở bò"_s}},
        {u"a"_s, QByteArray(300, '\x7f')},
        {qint64(5), LanValue::Map {{true, LanValue(LanValue::Float32Array {0.5f, -2.f})}}},
    };
    const LanValue back = decodeMessage(encodeMessage(value));
    EXPECT_EQ(back, value);
    // The key "z" was written first and must come back first; a map sorted by key would put the
    // integer or "a" ahead of it.
    EXPECT_EQ(back.toMap().first().first, LanValue(u"z"_s));
    ASSERT_NE(back.find(u"a"), nullptr);
    EXPECT_EQ(back.find(u"a")->toBytes().size(), 300);
}

struct BadInput
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const BadInput &c, std::ostream *out)
{
    *out << c.name << " (" << c.bytes.toHex(' ').left(48).toStdString() << ')';
}

class MalformedMessage : public ::testing::TestWithParam<BadInput>
{ };

// A decode that returns reaches FAIL, and an exception of another type escapes the catch, which
// GoogleTest also reports as a failure.
TEST_P(MalformedMessage, FailsWithTheFormatSentence)
{
    try {
        decodeMessage(GetParam().bytes);
        FAIL() << "decoded";
    } catch (const LanException &e) {
        EXPECT_EQ(e.message(), u"Dữ liệu nhận được không đúng định dạng."_s);
    }
}

// Lists inside lists around one null, `levels` values deep in all.
QByteArray nested(int levels)
{
    // Each level but the last adds a one-item list header, and a null closes the chain: nested(1)
    // is 00 and nested(3) is 0C 01 0C 01 00.
    QByteArray bytes;
    for (int i = 1; i < levels; ++i)
        bytes.append("\x0C\x01", 2);
    bytes.append('\x00');
    return bytes;
}

// The huge counts announce far more than the message holds: hugeListCount claims 2,147,483,647
// items with one byte left. The UTF-8 entries cover a lead byte without its continuation (C3 28),
// an overlong zero (C0 80), an encoded surrogate (ED A0 80) and a sequence cut by the end of the
// text. extraByte requires that a valid value use up the whole input.
INSTANTIATE_TEST_SUITE_P(Bytes, MalformedMessage,
    ::testing::Values(BadInput {"empty", QByteArray()},
        BadInput {"extraByte", hex("00 00")},
        BadInput {"unknownType", hex("0F")},
        BadInput {"truncatedInt", hex("03 0000")},
        BadInput {"truncatedText", hex("07 05 6162")},
        BadInput {"truncatedSize", hex("07 FE 01")},
        BadInput {"missingPadding", hex("06 0000")},
        BadInput {"invalidUtf8", hex("07 02 C328")},
        BadInput {"overlongUtf8", hex("07 02 C080")},
        BadInput {"surrogateInUtf8", hex("07 03 EDA080")},
        BadInput {"truncatedUtf8", hex("07 01 C3")},
        BadInput {"hugeListCount", hex("0C FF FFFFFF7F 00")},
        BadInput {"hugeMapCount", hex("0D FF 00000010 00 00")},
        BadInput {"hugeArrayCount", hex("0A FF FFFFFF0F 0000")},
        BadInput {"hugeBytesCount", hex("08 FF FFFFFFFF 00")},
        BadInput {"mapMissingValue", hex("0D 01 00")},
        BadInput {"tooDeep", nested(maxMessageDepth + 1)}),
    [](const auto &info) { return std::string(info.param.name); });

// Pairs with the tooDeep entry, one level deeper, to fix the limit as inclusive.
TEST(Decoding, NestingUpToTheLimitIsAccepted)
{
    EXPECT_NO_THROW(decodeMessage(nested(maxMessageDepth)));
}

// Random damage to real messages and random bytes: the decoder either gives a value whose
// encoding decodes to the same bytes again, or fails with the format sentence; never anything else.
TEST(Decoding, SeededFuzzNeverCrashesOrMisreports)
{
    // The fixed seed makes each run produce the same inputs, so a failing round can be reproduced.
    QRandomGenerator rng(20261214);
    const QList<QByteArray> seeds {
        encodeMessage(LanValue::List {0, 7, LanValue::List {3, 3, u"SELECT * FROM orders WHERE id = ?1"_s,
                                        LanValue::List {qint64(1) << 35, 2.5, QByteArray("ab")}, LanValue()}}),
        encodeMessage(LanValue::Map {{u"t"_s, u"hello"_s}, {u"cid"_s, QByteArray(32, 'k')},
            {u"arr"_s, LanValue(LanValue::Int32Array {1, 2, 3})}}),
        encodeMessage(LanValue::List {1, 4, LanValue::List {11, 2, u"a"_s, u"b"_s, 1, 1.5, u"x"_s}}),
        nested(40),
    };
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // One round in five uses 0 to 63 purely random bytes, the empty message included; the
        // others damage a valid one, which gets past the first type byte more often.
        if (round % 5 == 0) {
            bytes.resize(int(rng.bounded(64)));
            for (char &c : bytes)
                c = char(rng.bounded(256));
        } else {
            bytes = seeds.at(int(rng.bounded(seeds.size())));
            const int edits = 1 + int(rng.bounded(4));
            // A truncation at 0 empties the message, and then no position is left to draw, so the
            // loop stops early.
            for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
                const int at = int(rng.bounded(bytes.size()));
                switch (rng.bounded(4)) {
                case 0: bytes[at] = char(rng.bounded(256)); break;
                case 1: bytes.truncate(at); break;
                case 2: bytes.insert(at, char(rng.bounded(256))); break;
                // FF on a size byte turns it into the four-byte size form, which makes the
                // following bytes read as a huge count.
                default: bytes[at] = char(0xFF); break;
                }
            }
        }
        try {
            const LanValue value = decodeMessage(bytes);
            ++decoded;
            // Compared as bytes: random doubles include NaN, which equals nothing.
            const QByteArray again = encodeMessage(value);
            // The comparison starts from the re-encoded bytes, not the damaged input, because
            // accepted input need not be in the form the encoder writes: 05 02 6869 decodes, but
            // is written back with type 07.
            ASSERT_EQ(encodeMessage(decodeMessage(again)), again);
        } catch (const LanException &e) {
            ASSERT_EQ(e.message(), u"Dữ liệu nhận được không đúng định dạng."_s);
        }
    }
    // Without this, a decoder that refused every input would pass the loop.
    EXPECT_GT(decoded, 0);
}

struct HostCase
{
    const char *text;
    bool valid;
};

void PrintTo(const HostCase &c, std::ostream *out)
{
    *out << '"' << c.text << (c.valid ? "\" accepted" : "\" refused");
}

class LanHost : public ::testing::TestWithParam<HostCase>
{ };

TEST_P(LanHost, AcceptsOnlyPrivateDottedQuads)
{
    EXPECT_EQ(isValidLanHost(QString::fromUtf8(GetParam().text)), GetParam().valid)
        << GetParam().text;
}

// The 172 entries mark both edges of the accepted range, 172.16 to 172.31. Surrounding spaces and
// tabs are tolerated, but a leading zero (010), a sign (+1), a short form (127.1) and host names
// are refused. The texts go through caseName since dots and colons are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(Texts, LanHost,
    ::testing::Values(HostCase {" 192.168.1.10 \t", true}, HostCase {"127.0.0.1", true},
        HostCase {"169.254.3.4", true}, HostCase {"10.0.0.1", true},
        HostCase {"172.16.0.1", true}, HostCase {"172.31.255.255", true},
        HostCase {"172.15.0.1", false}, HostCase {"172.32.0.1", false},
        HostCase {"192.168.1", false}, HostCase {"10.0.0.1.5", false},
        HostCase {"127.1", false}, HostCase {"010.0.0.1", false},
        HostCase {"192.168.1.256", false}, HostCase {"8.8.8.8", false},
        HostCase {"may-chu.local", false}, HostCase {"::1", false},
        HostCase {"::ffff:192.168.1.10", false}, HostCase {"", false},
        HostCase {"192.168.1.+1", false}),
    [](const auto &info) { return caseName(info.param.text); });

TEST(PrivateAddress, RefusesIpv6AndPublicIpv4)
{
    EXPECT_TRUE(isPrivateIPv4(QHostAddress(u"192.168.0.5"_s)));
    // The IPv4-mapped form is refused although the address inside it is private.
    EXPECT_FALSE(isPrivateIPv4(QHostAddress(u"::ffff:192.168.0.5"_s)));
    EXPECT_FALSE(isPrivateIPv4(QHostAddress(u"fe80::1"_s)));
    EXPECT_FALSE(isPrivateIPv4(QHostAddress(u"11.0.0.1"_s)));
}

} // namespace
