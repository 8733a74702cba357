/*
 * Chips and label are both drawn from selection_, which setSelection() replaces before
 * showSelection() redraws them. A choice made by the person also emits selectionChanged, after the
 * bar is up to date; a call to setSelection() from outside emits nothing.
 */
#include "ui/range_bar.h"

#include "ui/date_range_picker.h"
#include "ui/filter_chips.h"
#include "ui/flow_layout.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString chipText(RangePreset preset)
{
    switch (preset) {
    case RangePreset::today:
        return QStringLiteral("Hôm nay");
    case RangePreset::last7:
        return QStringLiteral("7 ngày");
    case RangePreset::thisMonth:
        return QStringLiteral("Tháng này");
    case RangePreset::custom:
        return QStringLiteral("Chọn ngày");
    }
    return {};
}

} // namespace

RangeBar::RangeBar(const DateSelection &selection, QWidget *parent, Clock clock)
    : QWidget(parent)
    , clock_(std::move(clock))
    , selection_(selection)
    , label_(new QLabel(this))
{
    auto *layout = new FlowLayout(this, 8);
    for (const RangePreset preset :
        {RangePreset::today, RangePreset::last7, RangePreset::thisMonth, RangePreset::custom}) {
        QPushButton *chip = filterChip(chipText(preset));
        // The preset's numeric value is its place in chips_, and showSelection() casts the index
        // back. A fifth preset needs a larger array, or at() throws.
        chips_.at(size_t(preset)) = chip;
        layout->addWidget(chip);
        if (preset == RangePreset::custom)
            connect(chip, &QPushButton::clicked, this, &RangeBar::chooseCustom);
        else
            connect(chip, &QPushButton::clicked, this, [this, preset] { choose(preset); });
    }
    setTextRole(label_, TextRole::bodyMedium);
    label_->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(label_);
    showSelection();
}

void RangeBar::setSelection(const DateSelection &selection)
{
    selection_ = selection;
    showSelection();
}

QString RangeBar::labelText() const
{
    return label_->text();
}

void RangeBar::choose(RangePreset preset)
{
    // The clock is asked at each click, so "Hôm nay" pressed again after midnight gives the new
    // day.
    setSelection(DateSelection::preset(preset, clock_()));
    emit selectionChanged(selection_);
}

void RangeBar::chooseCustom()
{
    showSelection(); // the click toggled the chip; it shows the selection until one is picked
    const QDate today = clock_().date();
    const auto range
        = pickDateRange(this, selection_.firstDay(), selection_.lastDay(), kEarliestDay, today);
    // Dismissed: selection_ was not touched and no signal goes out.
    if (!range)
        return;
    setSelection(DateSelection::custom(range->first, range->second));
    emit selectionChanged(selection_);
}

void RangeBar::showSelection()
{
    // setChecked() does not emit clicked, so redrawing the chips cannot start another choice.
    for (size_t i = 0; i < chips_.size(); ++i)
        chips_.at(i)->setChecked(selection_.preset() == RangePreset(i));
    label_->setText(selection_.label());
}
