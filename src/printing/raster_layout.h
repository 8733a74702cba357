#pragma once

#include "printing/band_layout.h"
#include "printing/kitchen_ticket.h"
#include "printing/mono_bitmap.h"
#include "printing/receipt_data.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QStringList>

#include <optional>

// One band of a raster receipt or kitchen ticket, as data: what it shows and in which style.
// The layouts build the list first; painting measures and draws it.
struct RasterBand
{
    enum class Kind {
        text, // texts[0]
        leftRight, // texts[0] on the left, texts[1] against the right edge
        itemRow, // name, quantity, unit price, line total in the receipt's columns
        divider, // receipt: dashed rule, 10 dots
        heavy, // receipt: double rule, 12 dots
        ticketHeavy, // kitchen: double rule of stroke 3, 12 dots
        ticketLight, // kitchen: dashed rule, 12 dots
        kitchenItem, // texts[0] the quantity label, texts[1] the name
        centredWords, // texts side by side, centred, apart by 3/4 of the size (addCentredWords)
        qr, // the receipt's QR picture
        blank,
    };

    Kind kind = Kind::blank;
    QStringList texts {};
    qreal size = 22;
    bool bold = false;
    LaidText::Align align = LaidText::Align::left;
    qreal indent = 0;
    qreal height = 0; // of a blank band
    bool cancelled = false; // of a kitchen item

    friend bool operator==(const RasterBand &, const RasterBand &) = default;
};

// The receipt's item columns for a width of W dots.
struct ReceiptColumns
{
    qreal quantity; // Q: 0.1 W within 30..56
    qreal price; // P: 0.25 W
    qreal total; // T: 0.26 W
    qreal name; // N: what is left after a gap of 6
    qreal qr; // the QR picture's width: 0.7 W within 150..320

    static ReceiptColumns of(int widthDots);
};

// The bands of a receipt, top to bottom; `withQr` when its picture decoded.
QList<RasterBand> receiptBands(const ReceiptData &data, bool withQr);
// The bands of a kitchen ticket: the cancelled lines after all others, under one heading.
QList<RasterBand> kitchenBands(const KitchenTicket &ticket);

// The receipt's QR picture, or none when the bytes are no picture the decoder reads or the
// picture claims more than 4,000 pixels a side (checked before anything is decoded).
std::optional<QImage> decodeQrPicture(const std::optional<QByteArray> &bytes);

// The size a picture is drawn at `width` wide, keeping its proportions, and never taller than
// `maxHeightFactor` × `width` (a narrower picture then).
QSizeF pictureDrawSize(QSize picture, qreal width, qreal maxHeightFactor = 2);

// Measures and positions the bands at `widthDots`; `qr` is drawn by a qr band.
BandStack stackRasterBands(const QList<RasterBand> &bands, int widthDots, const QImage &qr = {});

// The receipt as a one-bit picture `widthDots` wide (384 for 58 mm paper, 576 for 80 mm). A QR
// picture that does not decode is left out without an error.
MonoBitmap renderReceiptBitmap(const ReceiptData &data, int widthDots);
// The kitchen ticket as a one-bit picture `widthDots` wide.
MonoBitmap renderKitchenBitmap(const KitchenTicket &ticket, int widthDots);
