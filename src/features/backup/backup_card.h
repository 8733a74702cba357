#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A card of the backup screen: a title, a text, one button or a row of buttons, and a short
// footer in small type shown only when it is not empty.
class BackupCard : public QFrame
{
    Q_OBJECT

public:
    explicit BackupCard(const QString &title, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // The row the card's buttons go into.
    QHBoxLayout *actions() const { return actions_; }
    // Where further content goes, between the text and the buttons.
    QVBoxLayout *content() const { return content_; }
    void setFooter(const QString &footer);
    QString footer() const;

private:
    QLabel *text_;
    QVBoxLayout *content_;
    QHBoxLayout *actions_;
    QLabel *footer_;
};
