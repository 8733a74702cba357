#pragma once

#include "printing/mono_bitmap.h"

#include <QByteArray>

// The picture the owner picked for the receipt's QR code as a small opaque PNG: scaled down to
// at most 600 pixels on its longer side (never up), transparency on white. Refuses with
// AppException: "Tệp ảnh rỗng." for no bytes, "Ảnh quá lớn (tối đa 3 MB)." above 3,145,728
// bytes (checked before decoding), "Ảnh QR quá phức tạp. Hãy dùng ảnh QR đơn giản, nền
// trắng." when the PNG exceeds 409,600 bytes, and "Không đọc được ảnh. Hãy chọn tệp PNG hoặc
// JPG." for anything else that fails, a picture of implausible size included.
QByteArray normalizeQrImage(const QByteArray &bytes);

// The one-bit picture as a PNG of pure black and white opaque pixels, for a preview that shows
// the dots exactly as the printer prints them.
QByteArray monoBitmapToPng(const MonoBitmap &bitmap);
