#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Turns a picked PNG or JPEG file into the picture a voucher stores: the first frame, turned
// upright by its EXIF orientation, drawn onto white at the first longest side of 1280, 1024,
// 800, 640 and 480 pixels whose PNG encoding fits 512,000 bytes (never enlarged, no side below
// 1), and returned as that PNG.
//
// Refuses with AppException: an empty file ("Tệp ảnh rỗng."), a file over 8 MiB ("Ảnh quá lớn
// (tối đa 8 MB)."), data that is no readable picture or declares more pixels than it may
// decode ("Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."), and a picture still too large at
// 480 ("Ảnh quá phức tạp để lưu. Hãy chụp lại rõ, ít chi tiết nền hơn."). Pure: touches no
// database, safe on any thread.
QByteArray normalizeEvidenceImage(const QByteArray &bytes);

// The same for the picture file at `path`: its size is checked before it is read, with the same
// refusals, so a huge file picked by mistake is refused without being read. A file that cannot
// be opened is refused as unreadable.
QByteArray normalizeEvidenceImageFile(const QString &path);

// The width and height a PNG file's header (IHDR) declares, read without decoding; none when
// `bytes` is no PNG file or its first chunk is no well-formed header.
std::optional<QSize> pngDeclaredSize(const QByteArray &bytes);

// Decodes a stored picture for showing. Stored pictures are PNG (normalizeEvidenceImage made
// them), but a restore or a LAN peer can store any bytes, so nothing is trusted: anything but a
// PNG file is not decoded at all, nor a PNG whose header declares more than maxSide² pixels, and
// only the PNG decoder ever runs. A null image when it cannot. Pure, safe on any thread; it may
// take a while on a large picture, so keep it off the UI thread and the database worker.
QImage decodeStoredPicture(const QByteArray &bytes, int maxSide);

namespace evidence_image {
inline constexpr qsizetype maxInputBytes = 8 * 1024 * 1024;
inline constexpr qsizetype maxPngBytes = 512'000;
inline constexpr int sides[] = {1280, 1024, 800, 640, 480};
} // namespace evidence_image
