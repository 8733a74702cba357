// libFuzzer entry for decodeMessage: every input either decodes to a value whose encoding
// reads back to the same bytes, or fails with the one format sentence. Anything else (another
// exception, a crash, undefined behaviour, a read past the input, a hang, an allocation over
// -malloc_limit_mb) is reported by libFuzzer and the sanitizers as a finding.

#include "domain/app_exception.h"
#include "lan/message_codec.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "decode_message_fuzz: %s\n", what);
    std::abort();
}

} // namespace

// A small quarantine of freed memory, so that -rss_limit_mb measures the decoder and not
// AddressSanitizer's own default of 256 MB held back for use-after-free checks.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw data, not a copy: QByteArray would add a terminating zero past the end and hide a
    // one-byte over-read from AddressSanitizer.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    LanValue value;
    try {
        value = decodeMessage(bytes);
    } catch (const LanException &e) {
        if (e.message() != QStringLiteral("Dữ liệu nhận được không đúng định dạng."))
            fault("decodeMessage failed with another sentence");
        return 0;
    }
    // Compared as bytes: a decoded double may be NaN, which equals nothing.
    const QByteArray again = encodeMessage(value);
    if (encodeMessage(decodeMessage(again)) != again)
        fault("a decoded value does not survive encoding and decoding again");
    return 0;
}
