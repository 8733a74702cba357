#include "ui/app_dialog.h"

#include "ui/confirm_dialog.h"
#include "ui/field_refusals.h"
#include "ui/focus_owner.h"
#include "ui/jobs.h"
#include "ui/waiting_line.h"
#include "ui/keyboard_behaviour.h"
#include "ui/tab_order.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kPadding = 24;
// The gap kept between a dialog and the screen's edge.
constexpr int kScreenMargin = 8;

// A scroll area as tall as its content at a fixed width, up to the room `room` leaves it (the
// screen's height less the rest of the dialog), beyond which its content scrolls.
class FittingScrollArea : public QScrollArea
{
public:
    FittingScrollArea(int width, std::function<int()> room, QWidget *parent)
        : QScrollArea(parent)
        , width_(width)
        , room_(std::move(room))
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedWidth(width);
        // Not a stop of its own: the dialog opens on its first field, and the area scrolls to
        // whichever of its controls has the focus.
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        return {width_, std::min(contentHeight(), room_())};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // Content that fits at the full width gets no scroll bar: the area grows to show
            // it whole. Otherwise a bar shown while the dialog catches up with content that
            // grew (an error line appearing) narrows the content, its wrapped lines grow
            // taller, and the bar stays although everything would fit.
            const Qt::ScrollBarPolicy policy = contentHeight() <= room_()
                ? Qt::ScrollBarAlwaysOff
                : Qt::ScrollBarAsNeeded;
            if (verticalScrollBarPolicy() != policy)
                setVerticalScrollBarPolicy(policy);
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The content's height at the full width.
    int contentHeight() const
    {
        const QWidget *content = widget();
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width_) : -1;
        return height < 0 ? content->sizeHint().height() : height;
    }

    int width_;
    std::function<int()> room_;
};

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Readies a button of the dialog as it is polished: Qt would otherwise make one the default of
// its own accord (the first after the focused field, often "Hủy"), where Enter is the
// program's Enter policy's to answer.
void settleButton(QPushButton *button)
{
    button->setAutoDefault(false);
}

// What the fields of `form` show: the text of each field a person types into (a secret, typed
// again in a moment, aside), the choice of each drop-down, whether each box or chip is on. A row
// of fields added or removed changes it too.
QVariantList shownInput(const QWidget *form)
{
    QVariantList values;
    for (const QWidget *widget : form->findChildren<QWidget *>()) {
        if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
            // A spin box's or an editable drop-down's own field is read through its owner.
            const QWidget *owner = field->parentWidget();
            if (qobject_cast<const QAbstractSpinBox *>(owner) || qobject_cast<const QComboBox *>(owner))
                continue;
            if (field->echoMode() == QLineEdit::Normal && !field->isReadOnly())
                values.append(field->text());
        } else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget)) {
            values.append(spin->text());
        } else if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            values.append(box->currentIndex());
            values.append(box->currentText());
        } else if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget)) {
            if (!text->isReadOnly())
                values.append(text->toPlainText());
        } else if (const auto *rich = qobject_cast<const QTextEdit *>(widget)) {
            if (!rich->isReadOnly())
                values.append(rich->toPlainText());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (button->isCheckable())
                values.append(button->isChecked());
        }
    }
    return values;
}

void addInLayoutOrder(QLayout *layout, QList<QWidget *> &controls);

// The controls of `widget` as they stand in its layout: a control itself, or those inside it.
void addInLayoutOrder(QWidget *widget, QList<QWidget *> &controls)
{
    // A field made of parts that hands the focus to one of them is placed whole, with that part:
    // left behind, it would still be a Tab stop where it was made.
    QWidget *proxy = widget->focusProxy();
    if (proxy && !(widget->isAncestorOf(proxy) && (widget->focusPolicy() & Qt::TabFocus)))
        widget = proxy;
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
        if (!controls.contains(widget))
            controls.append(widget);
        return;
    }
    if (QLayout *layout = widget->layout()) {
        addInLayoutOrder(layout, controls);
        return;
    }
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        addInLayoutOrder(child, controls);
}

void addInLayoutOrder(QLayout *layout, QList<QWidget *> &controls)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            addInLayoutOrder(widget, controls);
        else if (QLayout *inner = item->layout())
            addInLayoutOrder(inner, controls);
    }
}

} // namespace

AppDialog::AppDialog(QWidget *parent, const QString &headline, int width)
    : QDialog(parent)
    , bodyLayout_(new QVBoxLayout)
    , pinnedLayout_(new QVBoxLayout)
    , actions_(new QHBoxLayout)
{
    setModal(true);
    setWindowTitle(headline);
    installKeyboardBehaviour(*qApp);
    // A refusal goes once the person changes a field's text, as on every form of the program.
    FieldRefusals::follow(this);
    // The focus kept as on a screen: a control that goes hands it on inside the dialog, and the
    // button a running submission disables holds it until it is enabled again.
    new FocusOwner(this, [this]() -> QWidget * { return this; });

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(16);
    const int bodyWidth = width - 2 * kPadding;
    if (!headline.isEmpty()) {
        auto *title = new QLabel(headline, this);
        title->setWordWrap(true);
        title->setFixedWidth(bodyWidth);
        setTextRole(title, TextRole::title);
        layout->addWidget(title);
        title_ = title;
    }

    pinnedLayout_->setContentsMargins(0, 0, 0, 0);
    pinnedLayout_->setSpacing(12);
    layout->addLayout(pinnedLayout_);

    auto *scroll = new FittingScrollArea(bodyWidth, [this] { return bodyRoom(); }, this);
    auto *bodyWidget = new QWidget(scroll);
    bodyWidget->setLayout(bodyLayout_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(12);
    scroll->setWidget(bodyWidget);
    layout->addWidget(scroll);
    scroll_ = scroll;
    waiting_ = new WaitingLine(QStringLiteral("Đang lưu, vui lòng chờ trong giây lát."), this);
    waiting_->setFixedWidth(bodyWidth);
    layout->addWidget(waiting_);

    actions_->setSpacing(8);
    actions_->addStretch(1);
    layout->addLayout(actions_);
}

QPushButton *AppDialog::addButton(const QString &text, ButtonVariant variant)
{
    auto *button = new QPushButton(text, this);
    button->setAutoDefault(false);
    setButtonVariant(button, variant);
    actions_->addWidget(button);
    if (variant == ButtonVariant::filled)
        mainAction_ = button;
    // A check refused by a click shows its sentence where the body may have scrolled away from.
    connect(button, &QPushButton::clicked, this, [this, button] {
        if (button == mainAction_)
            revealRefusalLater();
    });
    return button;
}

bool AppDialog::answerEnter(QWidget *focused, QAbstractButton *areaAction)
{
    QAbstractButton *action = areaAction ? areaAction : mainAction_.data();
    auto *button = qobject_cast<QAbstractButton *>(focused);
    // A box, or a chip of a choice (a payment method) in a dialog with an action: Space
    // chooses it, Enter goes on.
    const bool isCheck = qobject_cast<QCheckBox *>(focused) || qobject_cast<QRadioButton *>(focused)
        || (button && button->isCheckable() && action);
    if (button && !isCheck && (chosenByKeys(button) || !action)) {
        // A button the person reached with the keyboard answers Enter as it answers Space; so
        // does any focused one in a dialog without a main action (a choice among buttons).
        if (button->isEnabled())
            button->click();
        return true;
    }
    // A refusal of the main action keeps the dialog as it is; a disabled action is no answer.
    // The refusal it may show is brought into view as it appears (see noteEvent).
    if (action && action->isVisible() && action->isEnabled())
        action->click();
    return true;
}

void AppDialog::handBackKeyboard()
{
    // Two dialogs closing together (a question whose yes closes the dialog it was asked from):
    // the window system hands the keyboard to the first, already gone, and no window of the
    // program would have it. The nearest window still shown takes it.
    if (QApplication::activeWindow() && QApplication::activeWindow() != this)
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        w = w->window();
        if (w->isVisible()) {
            w->activateWindow();
            return;
        }
    }
}

void AppDialog::setVisible(bool visible)
{
    if (!visible)
        opened_ = false;
    if (visible) {
        // Before Qt picks a default button for the dialog as it shows.
        for (QPushButton *button : findChildren<QPushButton *>())
            settleButton(button);
        // Tab follows the dialog as it reads, top to bottom, whatever order its parts were
        // made in (a part made before the fields above it, a row of chips filled in later).
        QList<QWidget *> controls;
        addInLayoutOrder(bodyLayout_, controls);
        addInLayoutOrder(actions_, controls);
        setTabChain(controls);
    }
    if (visible && initialFocus_)
        initialFocus_->setFocus(Qt::OtherFocusReason);
    else if (visible)
        focusMainActionOfAQuestion();
    QDialog::setVisible(visible);
    if (!visible)
        handBackKeyboard();
    // Showing a dialog sends its focus widget a focus-in as a Tab would, which selects a field's
    // whole text; the caret stays where it was instead.
    if (auto *field = qobject_cast<QLineEdit *>(initialFocus_); visible && field)
        field->deselect();
}

void AppDialog::focusMainActionOfAQuestion()
{
    if (!mainAction_ || !mainAction_->isVisibleTo(this) || !mainAction_->isEnabled())
        return;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (!isAncestorOf(widget) || !widget->isVisibleTo(this) || !widget->isEnabled()
            || (widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        // Qt would focus this one as the dialog shows; "Hủy" with its ring while Enter answers
        // with the main action would tell the person the opposite of what Enter does.
        if (actions_->indexOf(widget) >= 0)
            mainAction_->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void AppDialog::revealRefusalLater()
{
    // After the check has run and the layout has made room for its sentence.
    QTimer::singleShot(0, this, &AppDialog::revealRefusal);
}

void AppDialog::revealRefusal()
{
    QWidget *content = scroll_->widget();
    for (QLabel *label : content->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty() && FieldRefusals::isRefusal(label)) {
            if (content->layout())
                content->layout()->activate();
            showWhole(label);
            return;
        }
    }
}

void AppDialog::showWhole(QWidget *widget)
{
    // The whole widget with a little room around it, not only a field's caret as
    // ensureWidgetVisible would.
    const QRect placed(widget->mapTo(scroll_->widget(), QPoint(0, 0)), widget->size());
    constexpr int room = 8;
    scroll_->ensureVisible(placed.center().x(), placed.center().y(), placed.width() / 2,
        placed.height() / 2 + room);
}

void AppDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    touched_ = false;
    // Shown again, it starts anew from what it holds at the first touch.
    if (input_)
        askBeforeDiscardingInput(discardQuestion_);
    // Its parts have shown by now: a refusal shown from here on answers what was typed.
    opened_ = true;
    keepOnScreen();
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        keepOnScreen();
}

void AppDialog::noteEvent(QWidget *widget, QEvent *event)
{
    if (!touched_ && isInput(event->type())) {
        touched_ = true;
        // Before the first key or click lands: what the dialog opened with, content it read in
        // the background included, is what leaving it throws nothing away from.
        if (input_)
            input_->takeShown();
    }
    if (event->type() == QEvent::Show && FieldRefusals::isRefusal(widget) && opened_) {
        // A sentence shown since the dialog opened answers what was typed (one shown with the
        // dialog is part of what it says): it comes into view.
        if (scroll_->widget()->isAncestorOf(widget))
            revealRefusalLater();
    } else if (event->type() == QEvent::Polish) {
        // A button added after the dialog showed.
        if (auto *button = qobject_cast<QPushButton *>(widget))
            settleButton(button);
    } else if (event->type() == QEvent::KeyPress && widget == QApplication::focusWidget()) {
        const int code = static_cast<QKeyEvent *>(event)->key();
        const bool movesOrEnters = code == Qt::Key_Return || code == Qt::Key_Enter
            || code == Qt::Key_Tab || code == Qt::Key_Backtab || code == Qt::Key_Left
            || code == Qt::Key_Right || code == Qt::Key_Up || code == Qt::Key_Down;
        // Typing into a field the body scrolled away from (to show a refusal) shows it again.
        if (!movesOrEnters && scroll_->widget()->isAncestorOf(widget))
            showWhole(widget);
    }
}

QRect AppDialog::screenRoom() const
{
    const QScreen *screen = this->screen();
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    return screen ? screen->availableGeometry() : QRect();
}

int AppDialog::frameExtra() const
{
    // A window manager's title bar and borders, once it has given the dialog a frame.
    return isVisible() ? std::max(0, frameGeometry().height() - height()) : 0;
}

int AppDialog::bodyRoom() const
{
    const QRect room = screenRoom();
    if (room.isEmpty())
        return QWIDGETSIZE_MAX;
    const QMargins margins = layout()->contentsMargins();
    int rest = margins.top() + margins.bottom() + layout()->spacing() + actions_->sizeHint().height();
    if (title_)
        rest += title_->heightForWidth(title_->width()) + layout()->spacing();
    if (!pinnedLayout_->isEmpty())
        rest += pinnedLayout_->sizeHint().height() + layout()->spacing();
    // Most of a tall screen at most; on a small one, all it has beside the rest of the dialog.
    const int limit = std::min(room.height() * 7 / 10, room.height() - frameExtra() - rest - 2 * kScreenMargin);
    return std::max(limit, 120);
}

void AppDialog::keepOnScreen()
{
    const QRect room = screenRoom();
    if (room.isEmpty())
        return;
    const QSize extra(frameGeometry().width() - width(), frameExtra());
    QRect frame(pos(), size() + extra);
    // Until the person has touched it, the dialog is still being laid out (content read in the
    // background arrives): it stays centred over its window as it was opened, at its final size.
    if (!touched_) {
        const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
        // Over the part of the window the screen shows, where the person looks.
        const QRect shown
            = over && over->isVisible() ? over->frameGeometry().intersected(room) : QRect();
        const QRect around = shown.isEmpty() ? room : shown;
        frame.moveCenter(around.center());
    }
    // Whatever happens, it stays inside the screen; a dialog that grows keeps its top edge where
    // it can, so the fields above a new line stay under the pointer.
    frame.moveBottom(std::min(frame.bottom(), room.bottom() - kScreenMargin));
    frame.moveRight(std::min(frame.right(), room.right()));
    frame.moveTop(std::max(frame.top(), room.top()));
    frame.moveLeft(std::max(frame.left(), room.left()));
    if (frame.topLeft() != pos())
        move(frame.topLeft());
}

void AppDialog::submitThrough(const Jobs &jobs, std::function<void()> job,
    std::function<void(const QString &sentence)> showRefusal,
    std::function<QString(std::exception_ptr)> describe)
{
    submitWith(
        [this, jobs, job = std::move(job), describe = std::move(describe)](
            const SubmitAnswer &answer) {
            jobs.change(this, job, answer.succeeded, [answer, describe](std::exception_ptr error) {
                answer.refused(describe ? describe(error) : noticeTextFor(error));
            });
        },
        std::move(showRefusal));
}

void AppDialog::submitWith(std::function<void(const SubmitAnswer &answer)> start,
    std::function<void(const QString &sentence)> showRefusal)
{
    if (submitting_)
        return;
    setSubmitting(true);
    const QPointer<AppDialog> self(this);
    start(SubmitAnswer {
        [self] {
            if (!self)
                return;
            self->setSubmitting(false);
            self->accept();
        },
        [self, showRefusal = std::move(showRefusal)](const QString &sentence) {
            if (!self)
                return;
            self->setSubmitting(false);
            if (!sentence.isEmpty() && showRefusal)
                showRefusal(sentence);
        },
    });
}

void AppDialog::askBeforeDiscardingInput(const QString &question)
{
    discardQuestion_ = question;
    input_.emplace([this] { return shownInput(this); });
}

void AppDialog::reject()
{
    // A second way out taken while the question is open (a click on the dialog's close behind
    // it) waits for its answer.
    if (submitting_ || askingToDiscard_)
        return;
    if (holdsUnsavedInput()) {
        askingToDiscard_ = true;
        const QPointer<AppDialog> self(this);
        const bool discard = confirmDiscard(this, discardQuestion_);
        if (!self)
            return;
        askingToDiscard_ = false;
        if (!discard)
            return;
    }
    QDialog::reject();
}

void AppDialog::setSubmitting(bool submitting)
{
    submitting_ = submitting;
    if (submitting)
        waiting_->start();
    else
        waiting_->stop();
    for (int i = 0; i < actions_->count(); ++i) {
        if (QWidget *action = actions_->itemAt(i)->widget())
            action->setEnabled(!submitting);
    }
}

void AppDialog::offerChoices(QListWidget *list, int visibleRows)
{
    constexpr int rowHeight = 48;
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setSizeHint(QSize(0, rowHeight));
    list->setFrameShape(QFrame::NoFrame);
    list->setMinimumHeight(std::min(int(list->count()) * rowHeight + 4, rowHeight * visibleRows));
    list->setCurrentRow(0);
    body()->addWidget(list);
    connect(list, &QListWidget::itemActivated, this, [this] { accept(); });
    connect(list, &QListWidget::itemClicked, this, [this] { accept(); });
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    setInitialFocus(list);
}
