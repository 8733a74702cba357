#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class NumberInputRule;

// What the fields for a typed number share: a caption, one line under an input rule, a suffix
// after the value ("₫", a unit) and, once the person leaves the field or presses the form's
// main action, the sentence saying why what was typed reads as no number. MoneyField and
// QuantityField are its two kinds; each reads its text its own way.
class NumberField : public QWidget
{
    Q_OBJECT

public:
    QString text() const;
    // Replaces the text as if it had been typed with the caret at its end: 25000 shows 25.000.
    // The dots of a text the program wrote ("25.000") group its digits as the rule's own.
    void setText(const QString &text);

    void setCaption(const QString &caption);
    QString caption() const;

    // Replaces the text after the value (a unit that follows another field); empty hides it.
    void setSuffix(const QString &suffix);
    QString suffix() const;

    // Whether the field takes the keyboard focus when it is first shown (default no).
    void setFocusOnOpen(bool focus) { focusOnOpen_ = focus; }

    QLineEdit *lineEdit() const { return edit_; }
    // Whether the text reads as no number although something was typed.
    bool isUnclear() const;
    // The same, also showing the sentence under the field when it is: for a form's main action,
    // which must refuse such a text rather than read it as another number.
    bool explainIfUnclear();
    // The sentence under the field, shown while it is unclear and the person has left it.
    QLabel *noteLabel() const { return note_; }

signals:
    // The field's text after each edit by the person that the rule accepted.
    void textEdited(const QString &text);

protected:
    // A field under `rule`, which it owns.
    NumberField(
        const QString &caption, const QString &suffix, NumberInputRule *rule, QWidget *parent);

    // The sentence that says why the text reads as no number; empty when it reads as one or
    // nothing was typed.
    virtual QString problem() const = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeSuffix();

    QLabel *caption_;
    QLineEdit *edit_;
    QLabel *suffix_;
    QLabel *note_;
    NumberInputRule *rule_;
    bool focusOnOpen_ = false;
    bool opened_ = false;
};
