#include "ui/page_scaffold.h"

#include "ui/app_icons.h"
#include "ui/back_navigation.h"
#include "ui/focus_owner.h"
#include "ui/keyboard_behaviour.h"
#include "ui/theme.h"
#include "ui/style_roles.h"
#include "ui/tab_order.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PageScaffold *PageScaffold::filling(
    QWidget *page, const QString &title, BackNavigation *navigation)
{
    auto *scaffold = new PageScaffold(title, navigation);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
    return scaffold;
}

PageScaffold::PageScaffold(const QString &title, BackNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , navigation_(navigation)
    , back_(new QToolButton)
    , bar_(new QWidget)
    , title_(new QLabel(title))
    , actions_(new QHBoxLayout)
    , layout_(new QVBoxLayout(this))
    , focusOwner_(new FocusOwner(this, [this] { return body_; }))
{
    installKeyboardBehaviour(*qApp);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto *bar = bar_;
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(64);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(4);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setIcon(appIcon(AppIcon::back, QColor(scheme::onSurface)));
    back_->setIconSize(QSize(24, 24));
    back_->setToolTip(QStringLiteral("Quay lại"));
    back_->hide();
    connect(back_, &QToolButton::clicked, this, [this] {
        if (navigation_)
            navigation_->back();
    });
    row->addWidget(back_);
    title_->setObjectName(QStringLiteral("pageTitle"));
    setTextRole(title_, TextRole::title);
    title_->setTextFormat(Qt::PlainText);
    row->addSpacing(8);
    row->addWidget(title_, 1);
    actions_->setSpacing(4);
    row->addLayout(actions_);
    layout_->addWidget(bar);
    layout_->addStretch(1);
}

void PageScaffold::setTitle(const QString &title)
{
    title_->setText(title);
}

QString PageScaffold::title() const
{
    return title_->text();
}

void PageScaffold::addAction(QWidget *action)
{
    actions_->addWidget(action);
}

void PageScaffold::disableBack()
{
    backDisabled_ = true;
    back_->hide();
}

void PageScaffold::setBody(QWidget *body, QWidget *remade)
{
    QWidget *old = body_;
    if (body_) {
        layout_->replaceWidget(body_, body);
        body_->deleteLater();
    } else {
        delete layout_->takeAt(1); // the stretch that kept the bar at the top
        layout_->addWidget(body, 1);
    }
    body_ = body;
    // Shown now, not when the layout gets to it: a control of the new body given the focus at
    // once must be able to hold it, also when the window comes back from a dialog meanwhile
    // (the window hands the focus only to a shown control, else to its first one, in the app
    // bar).
    if (isVisible())
        body->show();
    if (old)
        focusOwner_->bodyReplaced(old, remade);
}

QWidget *PageScaffold::focusedControl() const
{
    return focusOwner_->bodyControl();
}

void PageScaffold::setFirstFocus(QWidget *control)
{
    focusOwner_->setControl(control);
}

void PageScaffold::showEvent(QShowEvent *event)
{
    back_->setVisible(!backDisabled_ && navigation_ && navigation_->canGoBack());
    QWidget::showEvent(event);
    focusOwner_->screenShown();
}

bool PageScaffold::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    if (next || !body_ || !focus || !body_->isAncestorOf(focus))
        return QWidget::focusNextPrevChild(next);
    // The stop before this one in the window's chain, the app bar left out: the chain may hold
    // the bar before the body (it was made first), so Qt's own step lands on its last action.
    for (QWidget *widget = focus->previousInFocusChain(); widget && widget != focus;
         widget = widget->previousInFocusChain()) {
        if (takesTabFocus(widget) && !bar_->isAncestorOf(widget)) {
            widget->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

QWidget *centredColumn(int maxWidth, int margin, QVBoxLayout **column)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop that shows nothing: the column's controls take the focus, the area follows.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *canvas = new QWidget;
    auto *outer = new QHBoxLayout(canvas);
    outer->setContentsMargins(margin, margin, margin, margin);
    auto *inner = new QWidget;
    inner->setMaximumWidth(maxWidth);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    outer->addStretch(0);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    scroll->setWidget(canvas);
    *column = layout;
    return scroll;
}

QFrame *dividerLine()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    setSurfaceRole(line, SurfaceRole::divider);
    return line;
}
