/*
 * Builds the notice page and the column of legal texts that scrolls inside it, and turns a tick
 * plus a click into one request to store the acceptance. The constructor lays the scrolling text
 * above a strip that stays put, with the tick box and the two buttons, and then wires their
 * signals. From then on the state lies in the tick box and busy_; updateContinue derives the
 * button from both, so it must run after either changes. The outcome of the write comes back to
 * accept through a callback.
 */
#include "features/disclaimer/disclaimer_page.h"

#include "services/app_services.h"
#include "ui/keyboard_behaviour.h"
#include "ui/page_scaffold.h"
#include "features/disclaimer/legal_sections.h"
#include "ui/style_roles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Upper bound for the centred panel: in a body 1000 wide, at least (1000 - 760) / 2 = 120 stays
// free on each side.
constexpr int kMaxWidth = 760;

} // namespace

// The widget comes back without a parent, so the caller must place it in one. The gap follows the
// last section too, and the final stretch takes up spare height so that the sections stay packed
// at the top.
QWidget *legalSectionsView(int gap, bool smallTitles)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const LegalSection &section : legalSections()) {
        auto *title = new QLabel(section.title);
        setTextRole(title, smallTitles ? TextRole::bodyMedium : TextRole::titleMedium);
        if (smallTitles) {
            QFont bold = title->font();
            bold.setWeight(QFont::DemiBold);
            title->setFont(bold);
        }
        title->setWordWrap(true);
        column->addWidget(title);
        column->addSpacing(4);
        auto *body = new QLabel(section.body);
        body->setWordWrap(true);
        // Left to itself a QLabel guesses the format and would render text that looks like markup.
        body->setTextFormat(Qt::PlainText);
        column->addWidget(body);
        column->addSpacing(gap);
    }
    column->addStretch(1);
    return view;
}

// An empty `quit` is replaced here, so quit_ can be called later without a check.
DisclaimerPage::DisclaimerPage(AppServices &services, std::function<void()> quit, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , agreed_(new QCheckBox(QStringLiteral("Tôi đã đọc, hiểu và đồng ý")))
    , continue_(new QPushButton(QStringLiteral("Tiếp tục")))
    , quit_(quit ? std::move(quit) : [] { QCoreApplication::quit(); })
{
    auto *scaffold
        = PageScaffold::filling(this, QStringLiteral("Thông báo quan trọng – vui lòng đọc"), nullptr);

    auto *panel = new QWidget;
    panel->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(8);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("legalText"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *sections = legalSectionsView(16, false);
    // Replaces the zero margins that legalSectionsView gives its column.
    sections->layout()->setContentsMargins(24, 24, 24, 24);
    scroll->setWidget(sections);
    layout->addWidget(scroll, 1);

    layout->addWidget(dividerLine());
    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(24, 0, 24, 0);
    controls->addWidget(agreed_);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *quitButton = new QPushButton(QStringLiteral("Thoát"));
    setButtonVariant(quitButton, ButtonVariant::text);
    actions->addWidget(quitButton);
    actions->addSpacing(12);
    setButtonVariant(continue_, ButtonVariant::filled);
    actions->addWidget(continue_);
    controls->addLayout(actions);
    layout->addLayout(controls);

    auto *body = new QWidget;
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(panel, 1, Qt::AlignHCenter);
    scaffold->setBody(body);

    connect(quitButton, &QPushButton::clicked, this, [this] { quit_(); });
    connect(agreed_, &QCheckBox::toggled, this, &DisclaimerPage::updateContinue);
    connect(continue_, &QPushButton::clicked, this, &DisclaimerPage::accept);
    setEnterAction(agreed_, continue_);
    updateContinue();
}

void DisclaimerPage::accept()
{
    if (busy_ || !agreed_->isChecked())
        return;
    // Set before the call: if the callback ran at once, setting it afterwards would leave the
    // button disabled.
    busy_ = true;
    updateContinue();
    // A failed write keeps the page as it is, ready to try again; the router moves on
    // after a successful one.
    services_.acceptDisclaimer(this, [this](bool) {
        busy_ = false;
        updateContinue();
    });
}

void DisclaimerPage::updateContinue()
{
    continue_->setEnabled(agreed_->isChecked() && !busy_);
}
