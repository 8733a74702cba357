#include "app/router.h"

#include "app/routes.h"
#include "ui/modal_windows.h"

#include <QLabel>

Router::Router(std::function<RedirectState()> stateOf, QWidget *parent)
    : QStackedWidget(parent)
    , stateOf_(std::move(stateOf))
{
    setObjectName(QStringLiteral("router"));
}

Router::~Router() = default;

void Router::registerScreen(const QString &path, ScreenFactory factory)
{
    factories_.insert(path, std::move(factory));
}

QString Router::destinationOf(const QString &path) const
{
    const QString known = routeFor(path) ? path : paths::home;
    return resolveLocation(known, stateOf_());
}

void Router::go(const QString &path)
{
    replaceStack(destinationOf(path));
}

void Router::push(const QString &path)
{
    const QString known = routeFor(path) ? path : paths::home;
    const QString destination = destinationOf(known);
    if (destination != known || entries_.isEmpty()) {
        replaceStack(destination);
        return;
    }
    pushEntry(destination, build(destination));
    announce();
}

void Router::pushScreen(QWidget *screen)
{
    pushEntry(location(), screen);
    announce();
}

void Router::back()
{
    if (!canGoBack())
        return;
    discard(entries_.takeLast());
    setCurrentWidget(entries_.last().screen);
    announce();
    refresh();
}

void Router::refresh()
{
    if (entries_.isEmpty() || navigating_)
        return;
    const QString destination = destinationOf(location());
    if (destination != location())
        replaceStack(destination);
}

QString Router::location() const
{
    return entries_.isEmpty() ? QString() : entries_.last().path;
}

QStringList Router::stackPaths() const
{
    QStringList result;
    for (const Entry &entry : entries_)
        result << entry.path;
    return result;
}

QWidget *Router::currentScreen() const
{
    return entries_.isEmpty() ? nullptr : entries_.last().screen.data();
}

void Router::replaceStack(const QString &path)
{
    // A screen built here may change what the redirect reads; its refresh waits for the end.
    navigating_ = true;
    const QList<Entry> old = std::exchange(entries_, {});
    pushEntry(path, build(path));
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        discard(*it);
    navigating_ = false;
    announce();
    refresh();
}

void Router::pushEntry(const QString &path, QWidget *screen)
{
    entries_.append({path, screen});
    addWidget(screen);
    setCurrentWidget(screen);
}

QWidget *Router::build(const QString &path)
{
    const auto factory = factories_.constFind(path);
    if (factory != factories_.constEnd() && *factory)
        return (*factory)();
    // A route without a registered screen still shows where the person is.
    auto *missing = new QLabel(path);
    missing->setAlignment(Qt::AlignCenter);
    return missing;
}

void Router::discard(const Entry &entry)
{
    if (!entry.screen)
        return;
    closeDialogsAndMenus(entry.screen);
    removeWidget(entry.screen);
    entry.screen->hide();
    // Later: the screen may be the one whose action navigated here.
    entry.screen->deleteLater();
}

void Router::announce()
{
    emit screenChanged(location());
}
