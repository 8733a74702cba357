#pragma once

#include <QWidget>

class AppServices;
class QLabel;
class QStackedLayout;

// The start screen, shown while the data opens: a progress indicator, or, when opening
// failed, "Không mở được dữ liệu của ứng dụng." with the error and "Thử lại", which opens the
// data again from the start. The router leaves it by itself once the data is there.
class SplashPage : public QWidget
{
    Q_OBJECT

public:
    explicit SplashPage(AppServices &services, QWidget *parent = nullptr);

    bool showsFailure() const;
    QString errorText() const;

private:
    void showState();

    AppServices &services_;
    QStackedLayout *pages_;
    QWidget *waiting_;
    QWidget *failure_;
    QLabel *error_;
};
