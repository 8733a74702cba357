#include "ui/notice_host.h"

#include <QAbstractButton>

#include "ui/style_roles.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace {

constexpr int kMargin = 16;
// Around the text; within the app bar, less above and below, so that three lines fit in it.
constexpr QMargins kPadding(16, 8, 16, 8);
constexpr QMargins kBarPadding(16, 3, 16, 3);
// The height of a screen's app bar, where a notice may stand over the title; and the top of
// the body below it.
constexpr int kAppBarHeight = 64;
constexpr int kTopClearance = 72;
// Between a dialog's content and a notice below it.
constexpr int kGapBelowContent = 16;

// The text with a break opportunity (a zero-width space) after each joining character: a
// file name such as "korvane_bao_cao_tong_hop_2026-12-01_2026-12-15.xlsx" is one word to the
// line breaker and would be cut at the edge.
QString breakableText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        out += c;
        if (c == u'_' || c == u'/' || c == u'\\' || c == u'.' || c == u'-')
            out += QChar(0x200B);
    }
    return out;
}

// Gives `room` below the content that `layout` lays out within `margins`. A part whose height
// follows the room the dialog has left (a body that scrolls beyond it) is measured again, and
// the dialog takes its new size now, so the notice can be placed in it.
void setRoomBelowContent(QLayout &layout, const QMargins &margins, int room)
{
    layout.setContentsMargins(margins + QMargins(0, 0, 0, room));
    for (int i = 0; i < layout.count(); ++i) {
        if (QWidget *part = layout.itemAt(i)->widget())
            part->updateGeometry();
    }
    layout.activate();
}

// The height `notice` takes at `width`, its text wrapped.
int heightAt(const QWidget &notice, int width)
{
    const QLayout *layout = notice.layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : notice.sizeHint().height();
}

// Whether a person presses `widget`: a button, a field, or a list or grid whose rows and
// cards take presses (and whose own controls are painted, not widgets).
bool takesPresses(const QWidget &widget)
{
    return qobject_cast<const QAbstractButton *>(&widget)
        || qobject_cast<const QAbstractItemView *>(&widget)
        || qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QTextEdit *>(&widget)
        || qobject_cast<const QPlainTextEdit *>(&widget)
        || qobject_cast<const QAbstractSpinBox *>(&widget)
        || qobject_cast<const QComboBox *>(&widget);
}

// The part of `widget` its parents leave in sight, in `window`'s coordinates: a control
// scrolled partly away is pressed only where it shows.
QRect shownPart(const QWidget &widget, const QWidget &window)
{
    QRect shown(widget.mapTo(&window, QPoint()), widget.size());
    for (const QWidget *parent = widget.parentWidget(); parent && parent != &window;
         parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(&window, QPoint()), parent->size());
    return shown & window.rect();
}

} // namespace

NoticeHost::NoticeHost(QWidget *window)
    : QFrame(window)
    , label_(new QLabel(this))
    , close_(new QToolButton(this))
{
    setObjectName(QStringLiteral("noticeHost"));
    setTextRole(this, TextRole::notice);
    setAttribute(Qt::WA_StyledBackground);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    auto *layout = new QHBoxLayout(this);
    // Two lines and the close button stand within the height of an app bar.
    layout->setContentsMargins(kPadding);
    layout->addWidget(label_, 1);
    close_->setObjectName(QStringLiteral("noticeClose"));
    close_->setText(QStringLiteral("Đóng"));
    close_->setAccessibleName(QStringLiteral("Đóng"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setMinimumSize(44, 44);
    close_->hide();
    connect(close_, &QToolButton::clicked, this, &NoticeHost::hideNotice);
    layout->addWidget(close_, 0, Qt::AlignVCenter);

    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kDisplayMs);
    connect(&hideTimer_, &QTimer::timeout, this, &NoticeHost::hideNotice);

    window->installEventFilter(this);
    hide();
}

NoticeHost *NoticeHost::forWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    if (NoticeHost *host = findForWindow(window))
        return host;
    return new NoticeHost(window);
}

NoticeHost *NoticeHost::findForWindow(const QWidget *widget)
{
    return widget->window()->findChild<NoticeHost *>(
        QStringLiteral("noticeHost"), Qt::FindDirectChildrenOnly);
}

void NoticeHost::showNotice(const QString &text, NoticeKind kind)
{
    hideNotice();
    text_ = text;
    label_->setText(breakableText(text));
    close_->setVisible(kind == NoticeKind::error);
    place();
    show();
    raise();
    if (kind == NoticeKind::news)
        hideTimer_.start();
}

void NoticeHost::showNotice(const QString &text)
{
    showNotice(text, NoticeKind::news);
}

void NoticeHost::hideNotice()
{
    hideTimer_.stop();
    hide();
    giveRoomBack();
    label_->clear();
    text_.clear();
}

QString NoticeHost::currentText() const
{
    return isHidden() ? QString() : text_;
}

bool NoticeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        place();
    return QFrame::eventFilter(watched, event);
}

void NoticeHost::place()
{
    QWidget *window = parentWidget();
    // A dialog is small and every part of it is content the person is reading: laid over it,
    // the notice would hide the very text it is about.
    if (QLayout *layout = window->layout(); layout && qobject_cast<QDialog *>(window))
        placeBelowContent(window, layout);
    else
        placeAtBottom();
}

void NoticeHost::placeBelowContent(QWidget *dialog, QLayout *layout)
{
    const QMargins margins = layout->contentsMargins() - QMargins(0, 0, 0, roomBelowContent_);
    const int width = std::max(0, dialog->width() - margins.left() - margins.right());
    const int height = heightAt(*this, width);
    if (const int room = height + kGapBelowContent; room != roomBelowContent_) {
        setRoomBelowContent(*layout, margins, room);
        roomBelowContent_ = room;
    }
    setGeometry(margins.left(), dialog->height() - margins.bottom() - height, width, height);
}

void NoticeHost::giveRoomBack()
{
    if (roomBelowContent_ == 0)
        return;
    if (QLayout *layout = parentWidget()->layout())
        setRoomBelowContent(
            *layout, layout->contentsMargins() - QMargins(0, 0, 0, roomBelowContent_), 0);
    roomBelowContent_ = 0;
}

void NoticeHost::placeAtBottom()
{
    const QWidget *window = parentWidget();
    const QList<QRect> controls = controlsOf(*window);
    const auto overlap = [&controls](const QRect &place) {
        qint64 covered = 0;
        for (const QRect &control : controls) {
            const QRect common = place.intersected(control);
            covered += qint64(common.width()) * common.height();
        }
        return covered;
    };
    // Bottom centre unless it covers a control; then the first free place among the bottom
    // corners, the top edge (over a screen's title, where nothing is pressed) and the top of
    // the body. A long message that finds no free place at its usual width is laid wider, on
    // fewer lines, and over the app bar's title beside its buttons, with less padding so that
    // it stays within the bar, before it settles for the place that covers least.
    const int widest = std::max(0, window->width() - 2 * kMargin);
    QList<int> widths {std::min(widest, kWidth)};
    for (const int wider : {kWidth * 5 / 4, kWidth * 3 / 2, kWidth * 7 / 4, kWidth * 2, widest})
        if (wider > widths.last() && wider <= widest)
            widths << wider;
    std::optional<std::pair<QRect, QMargins>> best;
    qint64 bestCovered = 0;
    const auto placeIn = [&](const QList<QPoint> &corners, QSize size, QMargins padding) {
        for (const QPoint &corner : corners) {
            const QRect place(corner, size);
            const qint64 covered = overlap(place);
            if (!best || covered < bestCovered) {
                best = {place, padding};
                bestCovered = covered;
            }
            if (covered == 0)
                return true;
        }
        return false;
    };
    for (const int width : std::as_const(widths)) {
        layout()->setContentsMargins(kPadding);
        const int height = heightAt(*this, width);
        const int bottom = window->height() - kMargin - height;
        const int centre = (window->width() - width) / 2;
        const int right = window->width() - kMargin - width;
        QList<QPoint> places;
        for (const int y : {bottom, std::max(0, (kAppBarHeight - height) / 2), kTopClearance})
            places << QPoint(centre, y) << QPoint(kMargin, y) << QPoint(right, y);
        if (placeIn(places, {width, height}, kPadding))
            break;
        layout()->setContentsMargins(kBarPadding);
        const int inBar = heightAt(*this, width);
        if (inBar > kAppBarHeight)
            continue;
        QList<QPoint> besideButtons;
        for (const QRect &control : controls)
            for (const int x : {control.right() + 1 + kMargin / 2, control.left() - kMargin / 2 - width})
                if (x >= 0 && x + width <= window->width())
                    besideButtons << QPoint(x, (kAppBarHeight - inBar) / 2);
        if (placeIn(besideButtons, {width, inBar}, kBarPadding))
            break;
    }
    layout()->setContentsMargins(best->second);
    setGeometry(best->first);
}

QList<QRect> NoticeHost::controlsOf(const QWidget &window) const
{
    QList<QRect> controls;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // A dialog opened from a screen is a window of its own, even as the screen's child.
        if (widget == this || isAncestorOf(widget) || widget->window() != &window
            || !widget->isVisibleTo(&window) || !takesPresses(*widget))
            continue;
        if (const QRect shown = shownPart(*widget, window); !shown.isEmpty())
            controls << shown;
    }
    return controls;
}

void showNotice(QWidget *from, const QString &text, NoticeKind kind)
{
    if (from)
        NoticeHost::forWindow(from)->showNotice(text, kind);
}

void showNotice(QWidget *from, const QString &text)
{
    showNotice(from, text, NoticeKind::news);
}

void showErrorNotice(QWidget *from, const QString &text)
{
    showNotice(from, text, NoticeKind::error);
}
