#pragma once

#include <QFrame>

class QLabel;

// A figure card of the money screens: a label in body text above the value in large title
// text, 200 wide. The card's object name is its key ("money-income", "balance-cash").
class MoneyKpiCard : public QFrame
{
    Q_OBJECT

public:
    MoneyKpiCard(const QString &key, const QString &label, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    QString label() const;

private:
    QLabel *label_;
    QLabel *value_;
};

// Gives `frame` the look of a card: a light surface with an outline and round corners.
void styleAsCard(QFrame *frame);
