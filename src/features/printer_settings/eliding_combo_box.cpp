/*
 * Draws a combo box whose closed text is shortened to fit: the constructor stops long entries from
 * setting the width, and paintEvent() cuts the current text to the edit field before the style
 * draws it.
 */
#include "features/printer_settings/eliding_combo_box.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

ElidingComboBox::ElidingComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    view()->setTextElideMode(Qt::ElideRight);
}

void ElidingComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect textRect
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only the style option's copy is shortened; currentText() and the item stay whole.
    option.currentText
        = fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRect.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
