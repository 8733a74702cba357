#include "ui/chip_row.h"

#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// How far one notch of the wheel moves the row.
constexpr int kWheelStep = 60;
// The room left beside a chip brought into view, so that the next one shows it is there.
constexpr int kPeek = 24;
// How long the row stays where the person scrolled it, away from the chosen chip.
constexpr int kReturnToChosenMs = 3000;

// A chevron pointing left (`direction` -1) or right (1).
QIcon chevron(int direction)
{
    QIcon icon;
    for (const auto &[mode, colour] : {std::pair(QIcon::Normal, QColor(scheme::onSurfaceVariant)),
             std::pair(QIcon::Disabled, QColor(scheme::outlineVariant))}) {
        icon.addPixmap(lineIconPixmap(24, colour, 2.0, [direction](QPainter &p) {
            const qreal tip = direction < 0 ? 8 : 16;
            const qreal ends = direction < 0 ? 15 : 9;
            p.drawPolyline(QPolygonF({QPointF(ends, 5), QPointF(tip, 12), QPointF(ends, 19)}));
        }), mode);
    }
    return icon;
}

QToolButton *arrowButton(int direction, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(chevron(direction));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // The keyboard moves along the chips themselves; the arrows are for the pointer.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(44, 44);
    button->hide();
    return button;
}

} // namespace

ChipRow::ChipRow(QWidget *parent)
    : QWidget(parent)
    , back_(arrowButton(-1, QStringLiteral("Cuộn sang trái"), this))
    , forward_(arrowButton(1, QStringLiteral("Cuộn sang phải"), this))
    , area_(new QScrollArea(this))
    , content_(new QWidget)
    , chips_(new QHBoxLayout(content_))
    , returnTimer_(new QTimer(this))
{
    returnTimer_->setSingleShot(true);
    returnTimer_->setInterval(kReturnToChosenMs);
    connect(returnTimer_, &QTimer::timeout, this, &ChipRow::returnToChosen);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chips_->setContentsMargins(0, 0, 0, 0);
    chips_->setSpacing(8);
    // The chips keep their own widths: the row scrolls rather than squeezing them.
    chips_->setSizeConstraint(QLayout::SetFixedSize);

    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(false);
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidget(content_);
    area_->viewport()->installEventFilter(this);
    content_->installEventFilter(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addWidget(area_, 1);
    row->addWidget(forward_, 0, Qt::AlignVCenter);

    connect(bar(), &QScrollBar::valueChanged, this, &ChipRow::showArrows);
    connect(bar(), &QScrollBar::rangeChanged, this, &ChipRow::showArrows);
    connect(back_, &QToolButton::clicked, this, [this] {
        scrollByPage(-1);
        scrolledByHand();
    });
    connect(forward_, &QToolButton::clicked, this, [this] {
        scrollByPage(1);
        scrolledByHand();
    });
    showArrows();
}

QLayout *ChipRow::chipLayout() const
{
    return chips_;
}

QWidget *ChipRow::viewport() const
{
    return area_->viewport();
}

QScrollBar *ChipRow::bar() const
{
    return area_->horizontalScrollBar();
}

bool ChipRow::hasMoreBefore() const
{
    return bar()->value() > bar()->minimum();
}

bool ChipRow::hasMoreAfter() const
{
    return bar()->value() < bar()->maximum();
}

void ChipRow::bringIntoView(QWidget *chip)
{
    area_->ensureWidgetVisible(chip, kPeek, 0);
}

void ChipRow::bringChosenIntoView()
{
    for (QAbstractButton *chip : content_->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (chip->isCheckable() && chip->isChecked() && !chip->isHidden()) {
            bringIntoView(chip);
            return;
        }
    }
}

void ChipRow::scrolledByHand()
{
    returnTimer_->start();
}

void ChipRow::returnToChosen()
{
    // Not while the keyboard walks the chips: the focused one stays in view.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && content_->isAncestorOf(focused))
        return;
    bringChosenIntoView();
}

void ChipRow::chipToggled(bool checked)
{
    // A chip checked as the chips are made has no place yet: the row's layout brings it in.
    if (auto *chip = qobject_cast<QWidget *>(sender()); checked && chip)
        bringIntoView(chip);
}

void ChipRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showArrows();
    bringChosenIntoView();
}

void ChipRow::showArrows()
{
    const QSize chips = chips_->sizeHint();
    area_->setFixedHeight(chips.height());
    // Measured against the whole row, so that showing the arrows (which narrows the chips'
    // room) never hides them again.
    const bool overflows = chips.width() > width();
    back_->setVisible(overflows);
    forward_->setVisible(overflows);
    back_->setEnabled(hasMoreBefore());
    forward_->setEnabled(hasMoreAfter());
}

void ChipRow::scrollByPage(int direction)
{
    // The chip cut at (or beyond) the edge the row moves towards comes to the other edge, whole,
    // with a peek of the one before it: a step by a fixed page would pass over a chip that was
    // cut at one edge and leave it cut at the other.
    const int shown = area_->viewport()->width();
    const int from = bar()->value();
    std::optional<int> target;
    for (int i = 0; i < chips_->count(); ++i) {
        const QWidget *chip = chips_->itemAt(direction > 0 ? i : chips_->count() - 1 - i)->widget();
        if (!chip || chip->isHidden())
            continue;
        const QRect place = chip->geometry();
        if (direction > 0 && place.right() >= from + shown) {
            target = place.left() - kPeek;
            break;
        }
        if (direction < 0 && place.left() < from) {
            target = place.right() + 1 + kPeek - shown;
            break;
        }
    }
    // A chip wider than the row, or none: a page less the peeks.
    const int page = std::max(kWheelStep, shown - 2 * kPeek);
    if (!target || (direction > 0 ? *target <= from : *target >= from))
        target = from + direction * page;
    bar()->setValue(*target);
}

bool ChipRow::goToEnd(QWidget *from, int key)
{
    if (key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    QList<QWidget *> chips;
    for (int i = 0; i < chips_->count(); ++i) {
        if (QWidget *chip = chips_->itemAt(i)->widget(); chip && chip->isVisible() && chip->isEnabled()
            && chip->focusPolicy() != Qt::NoFocus)
            chips.append(chip);
    }
    if (chips.isEmpty())
        return false;
    auto *target = key == Qt::Key_Home ? chips.first() : chips.last();
    target->setFocus(key == Qt::Key_Home ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // As the arrows do in a group of choices: the checked chip's choice moves with the focus.
    auto *chosen = qobject_cast<QAbstractButton *>(from);
    auto *next = qobject_cast<QAbstractButton *>(target);
    if (chosen && next && next != chosen && chosen->isChecked() && next->isCheckable()
        && (chosen->group() || chosen->autoExclusive()))
        next->click();
    return true;
}

void ChipRow::watchChip(QObject *child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool ChipRow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == content_)
            watchChip(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::ChildPolished:
        // Whole by now, unlike when it was added.
        if (watched == content_) {
            if (auto *chip = qobject_cast<QAbstractButton *>(static_cast<QChildEvent *>(event)->child()))
                connect(chip, &QAbstractButton::toggled, this, &ChipRow::chipToggled, Qt::UniqueConnection);
        }
        break;
    case QEvent::Resize:
        if (watched == content_) {
            showArrows();
            bringChosenIntoView();
        }
        break;
    case QEvent::LayoutRequest:
        // Chips made anew at the same size: the row's content is laid out again.
        if (watched == content_)
            QMetaObject::invokeMethod(this, &ChipRow::bringChosenIntoView, Qt::QueuedConnection);
        break;
    case QEvent::FocusIn:
        if (watched != content_ && watched != area_->viewport())
            bringIntoView(static_cast<QWidget *>(watched));
        break;
    case QEvent::KeyPress:
        if (watched != content_ && watched != area_->viewport()
            && goToEnd(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)->key()))
            return true;
        break;
    case QEvent::Wheel: {
        // A row that holds all its chips has nothing to scroll: the page around it scrolls.
        if (bar()->maximum() == 0)
            break;
        // Over a chip or between them alike.
        const QPoint angle = static_cast<QWheelEvent *>(event)->angleDelta();
        const int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
        bar()->setValue(bar()->value() - delta * kWheelStep / 120);
        scrolledByHand();
        // Taken here even at an end: the page around never scrolls under the chips.
        event->accept();
        return true;
    }
    default:
        break;
    }
    return dragFilter(watched, event) || QWidget::eventFilter(watched, event);
}

bool ChipRow::dragFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        pressed_ = mouse->button() == Qt::LeftButton;
        dragging_ = false;
        pressX_ = mouse->globalPosition().x();
        pressValue_ = bar()->value();
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        const bool wasDragging = dragging_;
        pressed_ = false;
        dragging_ = false;
        // The chip a drag began on was let go of when the drag began: the release clicks
        // nothing.
        return wasDragging;
    }
    if (!pressed_ || !(mouse->buttons() & Qt::LeftButton))
        return false;
    const qreal moved = mouse->globalPosition().x() - pressX_;
    if (!dragging_ && bar()->maximum() > 0
        && std::abs(moved) >= QApplication::startDragDistance()) {
        dragging_ = true;
        if (auto *chip = qobject_cast<QAbstractButton *>(watched))
            chip->setDown(false);
    }
    if (!dragging_)
        return false;
    bar()->setValue(pressValue_ - qRound(moved));
    scrolledByHand();
    return true;
}
