#pragma once

#include <QWidget>

class QListWidget;
class QPlainTextEdit;
class Router;

// "Giấy phép mã nguồn mở": the packages the program ships on the left, the notice of the one
// chosen on the right. Texts are read only when their package is chosen.
class OpenSourceNoticesPage : public QWidget
{
    Q_OBJECT

public:
    explicit OpenSourceNoticesPage(Router *router = nullptr, QWidget *parent = nullptr);

    QStringList packages() const;
    void choose(int index);
    QString shownText() const;

private:
    QListWidget *packages_;
    QPlainTextEdit *text_;
};
