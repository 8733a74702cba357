#pragma once

#include "lan/paired_device.h"
#include "ui/style_roles.h"

#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QWidget;

// The texts and pieces the LAN screens share.
namespace lan_ui {

// A six-digit pairing code as people compare it: "123 456".
QString codeText(const QString &code);

// One line per address "<ip>   (cổng <port>)"; when there is none, the no-address line and
// then the port the server listens on.
QString addressLines(const QStringList &addresses, int port);

// "Đang kết nối" or "Ngoại tuyến", then " · lần cuối " with the last-seen date and time when
// there is one, then " · mã " and the first 8 digits of the device's fingerprint.
QString deviceSubtitle(const PairedDevice &device, bool connected);

// A rounded card drawn as `surface` (flatCard or accentCard) holding `content`'s layout.
QFrame *card(SurfaceRole surface);

// The pairing code in large type with wide letter spacing.
QLabel *codeLabel(const QString &code);

} // namespace lan_ui
