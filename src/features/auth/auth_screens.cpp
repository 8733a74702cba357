/*
 * Builds the sign-in screens from the service graph, registers them with the router and sets up
 * the auto-lock. The login and owner setup pages are fed by followSharedValues, which pushes the
 * current staff list or shop name into them now and again on each change. The auto-lock takes its
 * state from the session and its minutes from a live query on the settings, which is replaced when
 * the shared values are rebuilt. The callbacks hold the services by reference, so the services
 * must outlive the screens and registrations.
 */
#include "features/auth/auth_screens.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "services/auto_lock_scope.h"
#include "services/router.h"
#include "services/paths.h"
#include "data/repositories/settings_repository.h"
#include "features/auth/change_pin_page.h"
#include "features/auth/login_page.h"
#include "features/auth/owner_setup_page.h"
#include "ui/notice_host.h"

#include <QPointer>

#include <memory>

namespace {

// Calls `update` now, whenever the data opens, closes or is rebuilt, and whenever the staff
// list or the shop profile is read again, for as long as `receiver` lives.
void followSharedValues(AppServices &services, QObject *receiver, std::function<void()> update)
{
    // Runs again on sharedValuesRebuilt because the connections belong to particular query
    // objects; the ones present after a rebuild need connections of their own. With `receiver` as
    // context, all of them end when it is destroyed.
    auto connectValues = [&services, receiver, update] {
        if (const auto *staff = services.staffList())
            QObject::connect(staff, &LiveQueryBase::changed, receiver, update);
        if (const auto *profile = services.shopProfile())
            QObject::connect(profile, &LiveQueryBase::changed, receiver, update);
        update();
    };
    QObject::connect(&services, &AppServices::sharedValuesRebuilt, receiver, connectValues);
    QObject::connect(&services, &AppServices::dataStateChanged, receiver, update);
    connectValues();
}

// The latest good value of `query`; none while it loads, after it failed, or without data.
template<class T> std::optional<T> settledValue(const LiveQuery<T> *query)
{
    // A missing query, as when no data is open, gives the same answer as one that is loading or
    // has failed, so callers handle a single "none" case.
    if (!query || query->isLoading() || query->error())
        return std::nullopt;
    return query->value();
}

std::optional<QString> shopNameOf(const AppServices &services)
{
    const std::optional<ShopProfileData> profile = settledValue(services.shopProfile());
    return profile ? std::optional(profile->name) : std::nullopt;
}

// Feeds the auto-lock the minutes of the open data, read again whenever settings change.
class AutoLockMinutes : public QObject
{
public:
    // Being a child of the scope, this object is deleted along with it and needs no other owner.
    AutoLockMinutes(AppServices &services, AutoLockScope &scope)
        : QObject(&scope)
        , services_(services)
        , scope_(scope)
    {
        connect(&services, &AppServices::sharedValuesRebuilt, this, &AutoLockMinutes::watch);
        // Only closing is handled here; a newly opened database is picked up by watch through
        // sharedValuesRebuilt.
        connect(&services, &AppServices::dataStateChanged, this, [this] {
            if (!services_.database())
                stop();
        });
        watch();
    }

private:
    void watch()
    {
        // Drops the query on the previous database and sets the minutes to 0, so an old setting
        // does not stay in force while the new one is read.
        stop();
        database_ = services_.database();
        if (!database_)
            return;
        std::shared_ptr<SettingsRepository> settings = services_.stores()->settings();
        query_ = std::make_unique<LiveQuery<qint64>>(*database_,
            QStringList {QStringLiteral("app_settings")},
            [settings] { return settings->autoLockMinutes(); });
        // The value is taken through settledValue, so a failed read turns the minutes back to 0
        // instead of keeping the last number.
        connect(query_.get(), &LiveQueryBase::changed, this,
            [this] { scope_.setMinutes(settledValue(query_.get()).value_or(0)); });
    }

    void stop()
    {
        // The query goes first, since it reads through the database released on the next line.
        query_.reset();
        database_.reset();
        scope_.setMinutes(0);
    }

    AppServices &services_;
    AutoLockScope &scope_;
    // Members are destroyed in reverse order of declaration, so this must stay declared before
    // query_.
    std::shared_ptr<AppDatabase> database_; // outlives the query that reads it
    std::unique_ptr<LiveQuery<qint64>> query_;
};

} // namespace

StaffAccess staffAccessOf(AppServices &services)
{
    // The store is given as a function, so it is looked up at each use and not tied to the data
    // that was open when the screen was made.
    return {[&services] { return services.stores()->staff(); }, services.jobs(), services.clock()};
}

QWidget *createLoginScreen(AppServices &services)
{
    auto *page = new LoginPage(staffAccessOf(services), services.session());
    followSharedValues(services, page, [page, &services] {
        page->setStaffList(settledValue(services.staffList()));
        page->setShopName(shopNameOf(services));
    });
    return page;
}

QWidget *createChangePinScreen(AppServices &services, Router &router)
{
    return new ChangePinPage(staffAccessOf(services), services.session(), &router);
}

QWidget *createOwnerSetupScreen(AppServices &services, std::function<void()> becomeLanClient)
{
    // The fallback action is needed to construct the page, yet has to show its notice on that
    // page. The shared holder solves this: it is captured empty and filled once the page exists,
    // and its QPointer turns null if the page is destroyed.
    auto shown = std::make_shared<QPointer<QWidget>>();
    if (!becomeLanClient)
        becomeLanClient = [shown] {
            showNotice(
                *shown, QStringLiteral("Kết nối tới máy chủ của quán chưa có trong bản này."));
        };
    auto *page = new OwnerSetupPage(
        staffAccessOf(services), services.session(),
        [&services](bool held) { services.setSetupHold(held); }, std::move(becomeLanClient));
    *shown = page;
    followSharedValues(
        services, page, [page, &services] { page->setShopName(shopNameOf(services)); });
    return page;
}

void registerAuthScreens(
    Router &router, AppServices &services, std::function<void()> becomeLanClient)
{
    router.registerScreen(paths::login, [&services] { return createLoginScreen(services); });
    router.registerScreen(
        paths::changePin, [&services, &router] { return createChangePinScreen(services, router); });
    // `becomeLanClient` is copied into the registration, so each new owner setup screen gets its
    // own copy to move from.
    router.registerScreen(paths::setupOwner,
        [&services, becomeLanClient] { return createOwnerSetupScreen(services, becomeLanClient); });
}

AutoLockScope *installAutoLock(AppServices &services, QObject *parent)
{
    SessionController &session = services.session();
    // The scope reaches the session only through these two functions: one tells whether someone is
    // signed in, the other locks.
    auto *scope = new AutoLockScope(
        [&session] { return session.user().has_value(); }, [&session] { session.lock(); }, parent);
    QObject::connect(&session, &SessionController::changed, scope, &AutoLockScope::sessionChanged);
    // Not leaked: its constructor makes it a child of the scope.
    new AutoLockMinutes(services, *scope);
    return scope;
}
