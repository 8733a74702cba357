#pragma once

#include <QString>

// How large a backup may be. The caps are set so that the reader accepts every file the
// writer can produce for a busy shop's whole history (a year of a busy café is about
// 437 MB of "data.json", compressing to well under a tenth of that), while a crafted file
// still cannot make the reader inflate or allocate without bound.
namespace backup_limits {

// A plain backup file (the ZIP), checked before it is opened.
inline constexpr qint64 kPlainFile = qint64(2) * 1024 * 1024 * 1024;
// "manifest.json", declared and inflated. The program writes a few hundred bytes: the
// format, versions, time, checksum and one count per table.
inline constexpr qint64 kManifest = 64 * 1024;
// "data.json", declared and inflated.
inline constexpr qint64 kData = qint64(16) * 1024 * 1024 * 1024;

// Whether the reader takes a backup whose "data.json" inflates to `dataBytes` in a ZIP of
// `fileBytes`: a file past either cap is never reported as made, since it could not be restored.
inline constexpr bool readerAccepts(qint64 dataBytes, qint64 fileBytes)
{
    return dataBytes <= kData && fileBytes <= kPlainFile;
}

// The refusal of a file larger than any backup, plain or encrypted, before it is read.
inline QString fileTooLargeText()
{
    return QStringLiteral("Tệp quá lớn để là bản sao lưu của Korvane.");
}

// The encrypted envelope: prefix, the largest header, the tag.
inline constexpr qint64 kEnvelopeMaxHeader = 16384;
inline constexpr qint64 kEnvelopeOverhead = 12 + kEnvelopeMaxHeader + 16;
// An envelope around a plain file just under its cap still opens.
inline constexpr qint64 kEnvelopeFile = kPlainFile + kEnvelopeOverhead;

// One JSON string (a text value or a member name) of "data.json". The longest stored value
// is a picture's Base64 text, under a megabyte; every other text is a few KB at most. A
// longer one is a damaged or hostile file: the reader stops at it instead of holding it.
inline constexpr qint64 kJsonValue = 4 * 1024 * 1024;

// Nesting deeper than this in any JSON of a backup is refused as damaged: the formats
// themselves never go deeper than four levels.
inline constexpr int kJsonDepth = 32;

// What a check's private copy of a file's rows leaves free on the disk of the data folder,
// besides room for the shop's own file to grow by its whole size: the shop's sales, its log
// and its checkpoints never meet a full disk because a file is being checked.
inline constexpr qint64 kRestoreReserveMargin = 32 * 1024 * 1024;

} // namespace backup_limits
