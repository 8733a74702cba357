#pragma once

#include <QWidget>

class Router;

// "Giới thiệu": what the program is, its version when it can be read, and the main
// statements about receipts and data.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(Router *router = nullptr, QWidget *parent = nullptr);

    // The texts shown, top to bottom.
    QStringList lines() const;
};
