#pragma once

#include <QStackedWidget>

class QLabel;

// The place of a screen's content while it is read in the background: a centred progress
// indicator while loading, a centred "Lỗi: " and the error when the read failed, otherwise the
// content widget. Starts loading.
class AsyncBody : public QStackedWidget
{
    Q_OBJECT

public:
    enum class State { loading, error, content };

    explicit AsyncBody(QWidget *parent = nullptr);

    void showLoading();
    // Shows "Lỗi: " followed by `errorText`.
    void showError(const QString &errorText);
    // Shows `content`, which the body takes over; the content shown before is deleted.
    void showContent(QWidget *content);

    State state() const { return state_; }
    QString errorText() const;
    QWidget *content() const { return content_; }

private:
    QWidget *loadingPage_;
    QLabel *errorLabel_;
    QWidget *content_ = nullptr;
    State state_ = State::loading;
};
