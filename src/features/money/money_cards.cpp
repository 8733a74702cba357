/*
 * Builds the figure cards of the money screens from two labels, whose own text is the sole store
 * of what a card shows, so the getters read it back from them.
 */
#include "features/money/money_cards.h"

#include "ui/theme.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 200;

} // namespace

void styleAsCard(QFrame *frame)
{
    setSurfaceRole(frame, SurfaceRole::card);
}

MoneyKpiCard::MoneyKpiCard(const QString &key, const QString &label, QWidget *parent)
    : QFrame(parent)
    , label_(new QLabel(label))
    , value_(new QLabel)
{
    setObjectName(key);
    styleAsCard(this);
    setFixedWidth(kCardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    // Plain text keeps a label or value containing markup characters from being rendered as rich
    // text, which QLabel would otherwise detect by itself.
    label_->setTextFormat(Qt::PlainText);
    value_->setTextFormat(Qt::PlainText);
    setTextRole(label_, TextRole::bodyMedium);
    setTextRole(value_, TextRole::title);
    column->addWidget(label_);
    column->addWidget(value_);
}

void MoneyKpiCard::setValue(const QString &value)
{
    value_->setText(value);
}

QString MoneyKpiCard::value() const
{
    return value_->text();
}

QString MoneyKpiCard::label() const
{
    return label_->text();
}
