/*
 * Shows pictures attached to vouchers, as small cropped thumbnails and as a full picture in a
 * window that zooms and pans, and turns stored base64 text into the images these widgets take. A
 * null image is the shared sign of failure: storedEvidenceImage returns it for text that gives no
 * bytes, and both widgets draw the broken-picture icon for it. Decoding is kept apart from the
 * widgets, which receive finished images and so can be built on the UI thread.
 */
#include "features/money/evidence_widgets.h"

#include "ui/theme.h"
#include "data/images/evidence_image.h"
#include "data/repositories/money_repository.h"
#include "features/money/money_icons.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Stored pictures are at most 1280 pixels on their longest side; a picture declaring more
// pixels than a square of that side is not one of ours and is not decoded.
constexpr int kStoredSide = 1280;

// The wheel and the keys both go through zoom(), so the same scale limits hold for either.
class ZoomView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // With Ctrl held the event stops here, otherwise the base class would scroll the view as
        // well. The steps 1.25 and 0.8 are reciprocals, so one step in and one step out returns to
        // the starting scale.
        if (event->modifiers() & Qt::ControlModifier) {
            zoom(event->angleDelta().y() > 0 ? 1.25 : 0.8);
            event->accept();
            return;
        }
        QGraphicsView::wheelEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The equals key counts as plus because many keyboards have both on one key and need Shift
        // for the plus. Other keys go to the base class, which keeps arrow scrolling working and
        // lets Escape reach the dialog.
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
            zoom(1.25);
        else if (event->key() == Qt::Key_Minus)
            zoom(0.8);
        else
            QGraphicsView::keyPressEvent(event);
    }

private:
    void zoom(qreal factor)
    {
        // m11 is the horizontal scale and stands for both axes, since this class scales them
        // equally. scale() multiplies the present transform, so it gets the ratio and not the
        // target: at 7.0 a step in asks for 8.75, is held to 8.0, and scales by 8/7.
        const qreal current = transform().m11();
        const qreal next = std::clamp(current * factor, 0.1, 8.0);
        scale(next / current, next / current);
    }
};

} // namespace

// Keeps a reduced copy whose shorter side is twice the box: for side 96 a 1280 by 960 picture
// becomes 256 by 192. The spare pixels serve screens with a higher pixel density. A null image
// stays null, which is what selects the placeholder.
EvidenceThumbnail::EvidenceThumbnail(
    const QImage &image, int side, bool removable, QWidget *parent)
    : QAbstractButton(parent)
    , image_(image.isNull() ? QImage()
                            : image.scaled(side * 2, side * 2, Qt::KeepAspectRatioByExpanding,
                                  Qt::SmoothTransformation))
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Ảnh chứng từ"));
    // Without `removable` the pointer stays null, so removeButton() may return null. The button is
    // a child widget and takes its own presses, so using it does not also emit clicked() on the
    // thumbnail.
    if (removable) {
        remove_ = new QToolButton(this);
        remove_->setObjectName(QStringLiteral("removeEvidence"));
        remove_->setIcon(moneyIcon(MoneyIcon::cancel, QColor(scheme::onPrimary), 18));
        remove_->setIconSize(QSize(20, 20));
        remove_->setFixedSize(28, 28);
        remove_->setToolTip(QStringLiteral("Bỏ ảnh"));
        // Small on purpose, over the picture's corner (the style sheet selects it by name);
        // the theme's 44-pixel minimum would cover the picture.
        remove_->move(side - 30, 2);
        connect(remove_, &QToolButton::clicked, this, &EvidenceThumbnail::removeRequested);
    }
}

void EvidenceThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // Set before the branch so that the placeholder gets round corners too.
    p.setClipPath(clip);
    if (image_.isNull()) {
        p.fillRect(rect(), QColor(scheme::surfaceContainerHigh));
        const int icon = std::min(width(), height()) / 2;
        p.drawPixmap(QRect((width() - icon) / 2, (height() - icon) / 2, icon, icon),
            moneyIconPixmap(MoneyIcon::brokenImage, icon, QColor(scheme::onSurfaceVariant)));
        return;
    }
    // Cropped to fill: the middle of the picture at the box's proportions.
    const QSizeF box = size();
    // The larger factor makes the picture cover the box in both directions. A 256 by 192 copy in a
    // 96 box gives max(0.375, 0.5) = 0.5, so a 192 by 192 part is shown, starting 32 pixels from
    // the left.
    const qreal f = std::max(box.width() / image_.width(), box.height() / image_.height());
    const QSizeF shown(box.width() / f, box.height() / f);
    const QRectF source(QPointF((image_.width() - shown.width()) / 2,
                            (image_.height() - shown.height()) / 2),
        shown);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), image_, source);
}

EvidenceZoomDialog::EvidenceZoomDialog(const QImage &image, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("evidenceZoom"));
    setWindowTitle(QStringLiteral("Ảnh chứng từ"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A view does not own its scene, so the dialog is made the scene's parent.
    auto *scene = new QGraphicsScene(this);
    auto *view = new ZoomView(scene);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setRenderHint(QPainter::SmoothPixmapTransform);
    view->setBackgroundBrush(QColor(scheme::inverseSurface));
    if (image.isNull())
        scene->addPixmap(moneyIconPixmap(MoneyIcon::brokenImage, 96, QColor(scheme::inverseOnSurface)));
    else
        scene->addPixmap(QPixmap::fromImage(image));
    layout->addWidget(view);
    // Four extra pixels each way leave room for the view's frame. The size is first held to 90
    // percent of the screen's free area and then raised to at least 320 by 240, so a tiny picture
    // still opens a usable window.
    QSize wanted = image.isNull() ? QSize(320, 240) : image.size() + QSize(4, 4);
    if (parent && parent->screen())
        wanted = wanted.boundedTo(parent->screen()->availableSize() * 0.9);
    resize(wanted.expandedTo(QSize(320, 240)));
}

QImage storedEvidenceImage(const QString &base64)
{
    const std::optional<QByteArray> bytes
        = MoneyRepository::attachmentBytes(MoneyAttachment {.dataBase64 = base64});
    if (!bytes)
        return {};
    return decodeStoredPicture(*bytes, kStoredSide);
}
