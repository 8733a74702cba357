/*
 * Turns pairing codes, server addresses and device states into the wording the LAN screens share,
 * and builds the card frame and large code label they place in their own layouts.
 */
#include "features/lan/lan_texts.h"

#include "domain/date_texts.h"
#include "ui/theme.h"

#include <QFrame>
#include <QLabel>

namespace lan_ui {

QString codeText(const QString &code)
{
    // The split is by position: "123456" becomes "123" and "456". A code of three characters or
    // fewer only gains a space at its end.
    return code.left(3) + QLatin1Char(' ') + code.mid(3);
}

QString addressLines(const QStringList &addresses, int port)
{
    if (addresses.isEmpty()) {
        // No address to offer (the listening one, 0.0.0.0, is none a client can reach); the port
        // is still worth knowing for an address found on the machine's own network settings.
        return QStringLiteral("Không đọc được địa chỉ IP. Kiểm tra máy đã nối mạng.\n"
                              "Máy chủ đang nghe ở cổng %1.")
            .arg(port);
    }
    QStringList lines;
    for (const QString &address : addresses)
        lines << QStringLiteral("%1   (cổng %2)").arg(address).arg(port);
    return lines.join(QLatin1Char('\n'));
}

QString deviceSubtitle(const PairedDevice &device, bool connected)
{
    QString text = connected ? QStringLiteral("Đang kết nối") : QStringLiteral("Ngoại tuyến");
    // A device without a last-seen time skips this part and goes straight on to its code.
    if (device.lastSeen)
        text += QStringLiteral(" · lần cuối ") + dmy(*device.lastSeen) + QLatin1Char(' ')
            + hm(*device.lastSeen);
    return text + QStringLiteral(" · mã ") + device.id().left(8);
}

QFrame *card(SurfaceRole surface)
{
    // Made without a parent; the layout the caller adds it to takes ownership.
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("lanCard"));
    setSurfaceRole(frame, surface);
    return frame;
}

QLabel *codeLabel(const QString &code)
{
    // The space between the groups is part of the text, so it is also in what a user selects and
    // copies; the letter spacing set below affects drawing only.
    auto *label = new QLabel(codeText(code));
    label->setObjectName(QStringLiteral("pairingCode"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPixelSize(40);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    label->setFont(font);
    return label;
}

} // namespace lan_ui
