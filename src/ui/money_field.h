#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QValidator;

// The field for a whole amount or quantity: a caption, one line of grouped digits under the
// `ThousandsInputFormatter` rule and a suffix after the value ("₫" for amounts, the unit for
// quantities). Read the amount back with Money::tryParse(text()). A text that could be read as
// more than one amount ("8,5" without its "k") reads as none, and the field says so under
// itself once the person leaves it.
class MoneyField : public QWidget
{
    Q_OBJECT

public:
    explicit MoneyField(const QString &caption, const QString &suffix = QStringLiteral("₫"),
        QWidget *parent = nullptr);

    QString text() const;
    // Replaces the text as if it had been typed with the caret at its end: 25000 shows 25.000.
    void setText(const QString &text);

    void setCaption(const QString &caption);
    QString caption() const;

    // Replaces the text after the value (a unit that follows another field); empty hides it.
    void setSuffix(const QString &suffix);
    QString suffix() const;

    // Whether a leading minus sign is kept (default no).
    void setAllowNegative(bool allow);
    // Whether the field takes the keyboard focus when it is first shown (default no).
    void setFocusOnOpen(bool focus) { focusOnOpen_ = focus; }

    QLineEdit *lineEdit() const { return edit_; }
    // Whether the text reads as no amount although something was typed (it could be read as
    // more than one amount).
    bool isUnclear() const;
    // The same, also showing the sentence under the field when it is: for a form's main action,
    // which must refuse such a text rather than read it as another amount.
    bool explainIfUnclear();
    // The sentence under the field, shown while it is unclear and the person has left it.
    QLabel *noteLabel() const { return note_; }

signals:
    // The field's text after each edit by the person that the rule accepted.
    void textEdited(const QString &text);

protected:
    // A field under another input rule than the amount's (a quantity's).
    MoneyField(const QString &caption, const QString &suffix, QValidator *rule, QWidget *parent);

    // The sentence that says why the text reads as no amount; empty when it reads as one or
    // nothing was typed.
    virtual QString problem() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeSuffix();

    QLabel *caption_;
    QLineEdit *edit_;
    QLabel *suffix_;
    QLabel *note_;
    QValidator *rule_;
    bool focusOnOpen_ = false;
    bool opened_ = false;
};
