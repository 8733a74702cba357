#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class Router;

// The screen of a work area that is not built yet: its app bar with its title and a short
// note, so that routing and permissions can already be tried. Links, when given, open the
// screens that already exist from here.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    struct Link
    {
        QString text;
        std::function<void()> open;
    };

    PlaceholderPage(
        const QString &title, Router *router, QList<Link> links = {}, QWidget *parent = nullptr);

    QString title() const { return title_; }

private:
    QString title_;
};
