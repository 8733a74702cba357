#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A card of the backup screen: a title, a text, one button or a row of buttons, and a short
// footer in small type shown only when it is not empty. Buttons it is given while on screen (a
// row made anew when a setting changes) take their place in the Tab order where the card
// stands, not after the last control of the window.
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

protected:
    bool event(QEvent *event) override;

private:
    void placeControlsInTabOrder();

    QLabel *text_;
    QVBoxLayout *content_;
    QHBoxLayout *actions_;
    QLabel *footer_;
    bool placementQueued_ = false;
};
