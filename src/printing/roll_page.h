#pragma once

#include "printing/band_layout.h"
#include "printing/kitchen_ticket.h"
#include "printing/receipt_data.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;

// The page of a paper roll: 58 mm wide below 80 mm of paper, else 80 mm; 3 mm margins; as tall
// as its content.
struct RollFormat
{
    qreal widthPt;
    qreal marginPt;

    qreal contentWidthPt() const { return widthPt - 2 * marginPt; }
    // The page for `contentHeightPt` of content, in portrait.
    QPageLayout pageLayout(qreal contentHeightPt) const;
};

RollFormat rollFormat(int paperMm);

// One page of a roll, laid out in points, ready to paint on a PDF writer or a printer alike.
struct RollPage
{
    QString title;
    RollFormat format;
    BandStack content;

    QPageLayout pageLayout() const { return format.pageLayout(content.height()); }
    // Paints the content on `device`, whose page layout must already be pageLayout().
    // Refuses with AppException "Giá trị không hợp lệ." when the page cannot be that tall.
    void paint(QPagedPaintDevice &device) const;
    // The page as a one-page PDF file, with the regular and bold faces embedded.
    QByteArray toPdf() const;
};

// The receipt's roll page: the raster receipt's content in points, numbers never shrunk, the
// QR picture 110 points wide.
RollPage buildReceiptPage(const ReceiptData &data, int paperMm);
// The kitchen ticket's roll page; its lines keep the ticket's order.
RollPage buildKitchenPage(const KitchenTicket &ticket, int paperMm);

QByteArray buildReceiptPdf(const ReceiptData &data, int paperMm);
QByteArray buildKitchenPdf(const KitchenTicket &ticket, int paperMm);
