#pragma once

#include <QWidget>

#include <functional>

class AppServices;
class QCheckBox;
class QPushButton;

// The legal notice that must be accepted before anything else on this machine. "Tiếp tục"
// works only while "Tôi đã đọc, hiểu và đồng ý" is ticked and no acceptance is being written;
// once written, the router moves on by itself. "Thoát" quits at once and writes nothing.
class DisclaimerPage : public QWidget
{
    Q_OBJECT

public:
    // `quit` ends the program; the application's own quit unless a test replaces it.
    explicit DisclaimerPage(
        AppServices &services, std::function<void()> quit = {}, QWidget *parent = nullptr);

private:
    void accept();
    void updateContinue();

    AppServices &services_;
    QCheckBox *agreed_;
    QPushButton *continue_;
    std::function<void()> quit_;
    bool busy_ = false;
};

// The nine sections as a column: each title, 4 units, its body, then `gap` units.
QWidget *legalSectionsView(int gap, bool smallTitles);
