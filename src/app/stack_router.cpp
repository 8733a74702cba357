/*
 * Turns navigation requests into a stack of live screens. A requested path is first replaced by
 * home if unknown, then passed through resolveLocation() with a fresh state; the result is either
 * pushed or becomes the whole stack. Screens are held by QPointer, since they can be deleted while
 * an entry still names them. LeaveGuard is asked by back() and mayLeaveEveryScreen(), whereas go()
 * and refresh() replace the stack without asking.
 */
#include "app/stack_router.h"

#include "app/routes.h"
#include "ui/modal_windows.h"

#include <QLabel>

StackRouter::StackRouter(std::function<RedirectState()> stateOf, QWidget *parent)
    : QStackedWidget(parent)
    , stateOf_(std::move(stateOf))
{
    setObjectName(QStringLiteral("router"));
}

StackRouter::~StackRouter() = default;

void StackRouter::registerScreen(const QString &path, ScreenFactory factory)
{
    factories_.insert(path, std::move(factory));
}

QString StackRouter::destinationOf(const QString &path) const
{
    const QString known = routeFor(path) ? path : paths::home;
    return resolveLocation(known, stateOf_());
}

void StackRouter::go(const QString &path)
{
    replaceStack(destinationOf(path));
}

void StackRouter::push(const QString &path)
{
    const QString known = routeFor(path) ? path : paths::home;
    const QString destination = destinationOf(known);
    // A redirected push must not leave the current screens below the new one, so it replaces the
    // stack, as does the first push onto an empty stack.
    if (destination != known || entries_.isEmpty()) {
        replaceStack(destination);
        return;
    }
    pushEntry(destination, build(destination));
    announce();
}

void StackRouter::pushScreen(QWidget *screen)
{
    pushEntry(location(), screen);
    announce();
}

void StackRouter::back()
{
    if (!canGoBack())
        return;
    if (auto *guard = dynamic_cast<LeaveGuard *>(currentScreen()); guard && !guard->mayLeave())
        return;
    // The screen may have left the stack while it asked (the session ended meanwhile).
    if (!canGoBack())
        return;
    discard(entries_.takeLast());
    setCurrentWidget(entries_.last().screen);
    announce();
    // The state may have changed while the lower screen was covered, so its path is put through
    // the redirect again.
    refresh();
}

bool StackRouter::mayLeaveEveryScreen()
{
    // Walks a copy because mayLeave() can change the stack while it asks. A screen deleted
    // meanwhile reads as null from its QPointer and is passed over.
    const QList<Entry> open = entries_;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if (auto *guard = dynamic_cast<LeaveGuard *>(it->screen.data()); guard && !guard->mayLeave())
            return false;
    }
    return true;
}

void StackRouter::refresh()
{
    if (entries_.isEmpty() || navigating_)
        return;
    const QString destination = destinationOf(location());
    if (destination != location())
        replaceStack(destination);
}

QString StackRouter::location() const
{
    return entries_.isEmpty() ? QString() : entries_.last().path;
}

QStringList StackRouter::stackPaths() const
{
    QStringList result;
    for (const Entry &entry : entries_)
        result << entry.path;
    return result;
}

QWidget *StackRouter::currentScreen() const
{
    return entries_.isEmpty() ? nullptr : entries_.last().screen.data();
}

void StackRouter::replaceStack(const QString &path)
{
    // A screen built here may change what the redirect reads; its refresh waits for the end.
    navigating_ = true;
    // The old entries are set aside but their widgets stay until the new screen is showing, then
    // go from the top down.
    const QList<Entry> old = std::exchange(entries_, {});
    pushEntry(path, build(path));
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        discard(*it);
    navigating_ = false;
    announce();
    // Catches up on a refresh() ignored while `navigating_` was set. The redirect must settle: if
    // it kept sending its own destination elsewhere, this call and replaceStack() would go on
    // calling each other.
    refresh();
}

void StackRouter::pushEntry(const QString &path, QWidget *screen)
{
    entries_.append({path, screen});
    addWidget(screen);
    setCurrentWidget(screen);
}

QWidget *StackRouter::build(const QString &path)
{
    const auto factory = factories_.constFind(path);
    if (factory != factories_.constEnd() && *factory)
        return (*factory)();
    // A route without a registered screen still shows where the person is.
    auto *missing = new QLabel(path);
    missing->setAlignment(Qt::AlignCenter);
    return missing;
}

void StackRouter::discard(const Entry &entry)
{
    if (!entry.screen)
        return;
    closeDialogsAndMenus(entry.screen);
    removeWidget(entry.screen);
    // removeWidget() leaves the screen a child of this widget, so it is hidden until its deletion.
    entry.screen->hide();
    // Later: the screen may be the one whose action navigated here.
    entry.screen->deleteLater();
}

void StackRouter::announce()
{
    emit screenChanged(location());
}
