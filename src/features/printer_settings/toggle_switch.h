#pragma once

#include <QAbstractButton>

// An on/off switch with its text on the left and the track on the right: a checkable button,
// so a click, Space or toggle() flips it and `toggled` reports the new state.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
