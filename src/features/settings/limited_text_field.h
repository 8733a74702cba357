#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

// A captioned one-line text field that takes at most `maxLength` UTF-16 units (typing and
// pasting stop there; pasted lines are joined, see joinedLines) with, under it, a helper line or the error of its rule on the left and,
// when shown, the counter "n/max" on the right.
class LimitedTextField : public QWidget
{
    Q_OBJECT

public:
    LimitedTextField(
        const QString &caption, int maxLength, bool showCounter, QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    QString text() const;
    void setText(const QString &text);

    // Replaces the caption above the field.
    void setCaption(const QString &caption);
    QString caption() const;

    // A line of help under the field, shown while there is no error.
    void setHelper(const QString &text);
    // Shows `error` under the field in place of the helper line; none clears it.
    void setError(const std::optional<QString> &error);
    QString errorText() const;
    QString counterText() const;

    // `text` on one line: each line break (with the spaces around it) becomes ", ", or a space
    // after a line that already ends in a comma, semicolon or full stop; empty lines go.
    static QString joinedLines(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCounter();
    void showBottomLine();

    QLineEdit *edit_;
    QLabel *caption_;
    QLabel *note_;
    QLabel *counter_;
    QString helper_;
    std::optional<QString> error_;
    // The bottom line is being set by the field itself.
    bool settingLine_ = false;
};
