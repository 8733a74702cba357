/*
 * Lets a range be built day by day on a calendar. Clicks arrive through the calendar's signals and
 * Enter through the event filter; both end in one picking step that updates the two ends and
 * redraws label, tint and save button. An invalid last day is the shared sign that the range is
 * still open. The free function at the end runs the dialog and reads both ends once it was
 * accepted.
 */
#include "ui/date_range_picker.h"

#include "domain/date_texts.h"
#include "ui/modal_windows.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

DateRangePickerDialog::DateRangePickerDialog(
    QWidget *parent, QDate first, QDate last, QDate earliest, QDate latest)
    : AppDialog(parent, QStringLiteral("Chọn khoảng ngày"), 420)
    , calendar_(new QCalendarWidget)
    , rangeLabel_(new QLabel)
    , first_(first)
    , last_(last)
{
    setObjectName(QStringLiteral("dateRangePicker"));
    setTextRole(rangeLabel_, TextRole::titleMedium);
    body()->addWidget(rangeLabel_);

    calendar_->setDateRange(earliest, latest);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Puts the keyboard's starting day on the end of the given range, or on its first day when
    // that range is still open.
    calendar_->setSelectedDate(last.isValid() ? last : first);
    calendar_->setMinimumHeight(320);
    // Plain arrows in the text colour instead of the toolkit's coloured pictures.
    for (const auto &[name, arrow] :
        {std::pair {"qt_calendar_prevmonth", u"‹"}, std::pair {"qt_calendar_nextmonth", u"›"}}) {
        // These are object names inside Qt's own calendar, so a button that is not found simply
        // keeps its picture.
        if (auto *button = calendar_->findChild<QToolButton *>(QLatin1String(name))) {
            button->setIcon(QIcon());
            button->setText(QString::fromUtf16(arrow));
        }
    }
    // Gives Saturday the look of a working day; Sunday keeps its own format.
    QTextCharFormat saturday = calendar_->weekdayTextFormat(Qt::Friday);
    calendar_->setWeekdayTextFormat(Qt::Saturday, saturday);
    body()->addWidget(calendar_);
    // A tap picks a day; so does the second tap of a double tap (the calendar reports it as an
    // activation). Enter never reaches the calendar: eventFilter answers it.
    connect(calendar_, &QCalendarWidget::clicked, this, &DateRangePickerDialog::pick);
    connect(calendar_, &QCalendarWidget::activated, this, &DateRangePickerDialog::pick);
    // The arrows move over the days at once.
    setInitialFocus(calendar_);

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    save_ = addButton(QStringLiteral("Lưu"), ButtonVariant::filled);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    // Enter on the calendar's days is the picker's own (see eventFilter).
    if (QWidget *days = calendar_->focusProxy())
        days->installEventFilter(this);
    // Has to come after the save button is made, since it enables or disables that button.
    showRange();
}

bool DateRangePickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendar_->focusProxy() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier, so that one is let through; with Ctrl,
        // Shift or Alt held the key goes on to the base class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            enter();
            return true;
        }
    }
    return AppDialog::eventFilter(watched, event);
}

void DateRangePickerDialog::enter()
{
    // The calendar opens with the old last day selected, so without `pickedHere_` an Enter pressed
    // straight away would save the old range instead of starting a new one.
    const QDate day = calendar_->selectedDate();
    if (pickedHere_ && last_.isValid() && day == last_)
        save_->click();
    else
        pick(day);
}

void DateRangePickerDialog::pick(QDate day)
{
    if (!day.isValid() || day < calendar_->minimumDate() || day > calendar_->maximumDate())
        return;
    pickedHere_ = true;
    // A complete range is always started over. With 5 to 10 shown, picking 7 leaves 7 open, then
    // 12 gives 7 to 12, while 3 would restart from 3. Picking 7 twice gives the single day 7.
    if (last_.isValid() || day < first_) {
        first_ = day;
        last_ = QDate();
    } else {
        last_ = day;
    }
    showRange();
}

void DateRangePickerDialog::showRange()
{
    // A null date clears the format of every day, so the tint of the previous range does not
    // linger.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());
    if (last_.isValid()) {
        QTextCharFormat inRange;
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.16f);
        inRange.setBackground(tint);
        // Both ends are included, so a one-day range tints one day.
        for (QDate day = first_; day <= last_; day = day.addDays(1))
            calendar_->setDateTextFormat(day, inRange);
        rangeLabel_->setText(
            QStringLiteral("Từ ") + dmy(first_) + QStringLiteral(" đến ") + dmy(last_));
    } else {
        rangeLabel_->setText(
            QStringLiteral("Từ ") + dmy(first_) + QStringLiteral(" – chọn ngày cuối"));
    }
    save_->setEnabled(last_.isValid());
}

std::optional<std::pair<QDate, QDate>> pickDateRange(
    QWidget *parent, QDate first, QDate last, QDate earliest, QDate latest)
{
    ScopedDialog<DateRangePickerDialog> dialog(parent, first, last, earliest, latest);
    // The second check keeps an open range from being returned, however the dialog came to be
    // accepted.
    if (!dialog.exec() || !dialog->lastDay().isValid())
        return std::nullopt;
    return std::pair {dialog->firstDay(), dialog->lastDay()};
}
