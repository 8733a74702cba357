#pragma once

#include <QComboBox>

// A drop-down whose entries show on one line each, cut with "…" when too long for the box,
// both in the closed box and in the open list; it never widens itself to a long entry.
class ElidingComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ElidingComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
