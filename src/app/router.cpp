/*
 * Keeps a stack of screens, each with its path, and shows the topmost. Paths pass through the
 * redirect rules before a screen is built, and a diverted request replaces the whole stack instead
 * of adding to it. Once the stack has changed, the new location is announced, and replacing or
 * going back then checks the rules again.
 */
#include "app/router.h"

#include "app/routes.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {

// Counts parent steps from widget up to ancestor: 0 for the same widget, 1 for a direct child, -1
// when it does not lie beneath. Dialogs are windows of their own but still have a parent widget,
// so the walk finds them.
int depthBelow(const QWidget *widget, const QWidget *ancestor)
{
    int depth = 0;
    for (const QWidget *w = widget; w; w = w->parentWidget(), ++depth) {
        if (w == ancestor)
            return depth;
    }
    return -1;
}

} // namespace

void closeDialogsOf(QWidget *screen)
{
    QList<std::pair<int, QPointer<QWidget>>> open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == screen || !top->isVisible())
            continue;
        const int depth = depthBelow(top, screen);
        if (depth > 0)
            open.append({depth, top});
    }
    std::sort(
        open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Deepest first, so a dialog opened from another closes before its owner. Closing one may
    // delete others, which is why the list holds guarded pointers and tests each.
    for (const auto &[depth, widget] : open) {
        if (!widget)
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(widget.data()))
            dialog->reject();
        else
            widget->close();
    }
}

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

// The screen takes the path of the one beneath it, so refresh goes on judging it by that path, and
// stackPaths lists the path twice.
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
    // Refresh looks only at the topmost path, so the uncovered screen may have become forbidden
    // while it was hidden.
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
    // The stack is emptied first and the old screens are kept aside until the new one is shown,
    // then discarded from the top down.
    const QList<Entry> old = std::exchange(entries_, {});
    pushEntry(path, build(path));
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        discard(*it);
    navigating_ = false;
    announce();
    // Catches up on any refresh skipped during the swap; it ends once the rules accept the
    // location.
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
    closeDialogsOf(entry.screen);
    // removeWidget does not delete the screen, so it still has to be hidden and deleted here.
    removeWidget(entry.screen);
    entry.screen->hide();
    // Later: the screen may be the one whose action navigated here.
    entry.screen->deleteLater();
}

void Router::announce()
{
    emit screenChanged(location());
}
