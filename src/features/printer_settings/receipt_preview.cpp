/*
 * Draws a sample receipt into a PNG and shows such a PNG, or a state in its place, on a stack of
 * three pages. Each show method sets the state, the current page and the stack's fixed size
 * together, so the widget takes only the room its present page needs. The failed and empty states
 * share one label, and the state tells them apart.
 */
#include "features/printer_settings/receipt_preview.h"

#include "printing/print_service.h"
#include "printing/qr_image.h"
#include "printing/raster_layout.h"
#include "printing/receipt_data.h"
#include "ui/busy_indicator.h"
#include "ui/style_roles.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

QByteArray receiptPreviewPng(const ReceiptPreviewInputs &inputs, const QDateTime &now)
{
    const ReceiptData data = ReceiptData::sample(inputs.shop, now, inputs.extras);
    return monoBitmapToPng(
        renderReceiptBitmap(data, PrintService::widthDotsFor(inputs.paperMm)));
}

// The dots one to one, in a white box with a thin frame.
class ReceiptPreview::Picture : public QWidget
{
public:
    static constexpr int kPad = 12;

    void setImage(const QImage &image)
    {
        image_ = image;
        // The padding is added on both sides: an image 384 wide gives a widget of 384 + 2 * 12 =
        // 408.
        setFixedSize(image.width() + 2 * kPad, image.height() + 2 * kPad);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(scheme::outlineVariant));
        // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to keep the frame visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // Whole pixels, no filtering: the preview shows each printed dot as it is.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(QPoint(kPad, kPad), image_.size()), image_);
    }

private:
    QImage image_;
};

ReceiptPreview::ReceiptPreview(QWidget *parent)
    : QWidget(parent)
    , stack_(new QStackedWidget)
    , message_(new QLabel)
    , picture_(new Picture)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_, 0, Qt::AlignHCenter);

    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);
    // Must be the first page added: showBuilding() selects it by index 0.
    stack_->addWidget(busyPage);
    message_->setAlignment(Qt::AlignCenter);
    setTextRole(message_, TextRole::bodyMedium);
    stack_->addWidget(message_);
    stack_->addWidget(picture_);
    showBuilding();
}

void ReceiptPreview::showBuilding()
{
    state_ = State::building;
    stack_->setCurrentIndex(0);
    stack_->setFixedSize(80, 80);
}

void ReceiptPreview::showFailed()
{
    state_ = State::failed;
    // Drops the former picture, so image() does not return one beside a failure.
    image_ = {};
    message_->setText(QStringLiteral("Không dựng được bản xem trước."));
    stack_->setCurrentWidget(message_);
    // Measured after the text is set, since the size hint follows the text.
    stack_->setFixedSize(message_->sizeHint() + QSize(16, 32));
}

void ReceiptPreview::showPng(const QByteArray &png)
{
    // Empty and undecodable bytes both end as a null image, which the next check turns into the
    // empty state.
    image_ = png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
    if (image_.isNull()) {
        state_ = State::empty;
        message_->setText(QStringLiteral("Chưa có bản xem trước."));
        stack_->setCurrentWidget(message_);
        stack_->setFixedSize(message_->sizeHint() + QSize(16, 32));
        return;
    }
    state_ = State::image;
    picture_->setImage(image_);
    stack_->setCurrentWidget(picture_);
    stack_->setFixedSize(picture_->size());
}

QString ReceiptPreview::message() const
{
    // The label keeps its last text while another page shows, so the state decides whether that
    // text counts.
    return state_ == State::failed || state_ == State::empty ? message_->text() : QString();
}
