#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// One row of a settings-style list: a leading icon, a title with an optional subtitle under it
// and an optional widget at the end (a drop-down, a menu button). An interactive row reacts
// to the pointer and emits clicked(); a plain one only shows.
class ListTile : public QAbstractButton
{
    Q_OBJECT

public:
    ListTile(const QPixmap &icon, const QString &title, const QString &subtitle = {},
        QWidget *parent = nullptr);

    void setInteractive(bool interactive);
    bool isInteractive() const { return interactive_; }
    // Puts `widget` at the end of the row; the row takes it over.
    void setTrailing(QWidget *widget);

    QLabel *iconLabel() const { return icon_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }
    QString titleText() const;
    QString subtitleText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QHBoxLayout *row_;
    QLabel *icon_;
    QLabel *title_;
    QLabel *subtitle_;
    bool interactive_ = true;
    bool hovered_ = false;
};
