#pragma once

#include "data/db/tables/table_classes.h"
#include "data/receipt_extras/receipt_extras.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QWidget>

class QLabel;
class QStackedWidget;

// What the receipt template preview is drawn from: the saved extras, the shop and the cashier
// printer's paper width.
struct ReceiptPreviewInputs
{
    ShopProfileData shop;
    ReceiptExtras extras;
    int paperMm = 58;
};

// The sample receipt as the cashier printer prints it (with the café words), as a PNG of its
// dots: 384 wide on paper below 80 mm, 576 otherwise. Renders; call it off the UI thread.
QByteArray receiptPreviewPng(const ReceiptPreviewInputs &inputs, const QDateTime &now);

// The preview's place: a progress indicator while it is built, "Không dựng được bản xem
// trước." when that failed, "Chưa có bản xem trước." without a picture, else the picture in a
// white framed box, one image pixel to one screen pixel, drawn without smoothing.
class ReceiptPreview : public QWidget
{
    Q_OBJECT

public:
    enum class State { building, failed, empty, image };

    explicit ReceiptPreview(QWidget *parent = nullptr);

    void showBuilding();
    void showFailed();
    // Shows the PNG `png`; empty or unreadable bytes show the empty state.
    void showPng(const QByteArray &png);

    State state() const { return state_; }
    QString message() const;
    QImage image() const { return image_; }

private:
    class Picture;

    QStackedWidget *stack_;
    QLabel *message_;
    Picture *picture_;
    QImage image_;
    State state_ = State::building;
};
