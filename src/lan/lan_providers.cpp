/*
 * Keeps this machine's LAN role, as read from the device store, and builds or drops the host's
 * server to match. Building reads the role, the identity seed, the sharing switch and then the
 * port, so building again replaces a running server with one on the current settings. The client
 * manager exists in both roles, and the callback it is given bumps the same epoch as a change of
 * role. The audit callback is held here as well as in the server, because switching sharing is
 * recorded from this side.
 */
#include "lan/lan_providers.h"

#include "data/device/device_store.h"
#include "domain/log_categories.h"

#include <QCoreApplication>
#include <QFutureWatcher>

using namespace Qt::Literals::StringLiterals;

namespace {

QString &appVersionSlot()
{
    // Built on the first call, so the text exists however early in the run it is asked for.
    static QString version = u"1.1.0"_s;
    return version;
}

const QString modeKey = u"lan_mode"_s;
const QString enabledKey = u"lan_server_enabled"_s;

} // namespace

QString lanAppVersion()
{
    return appVersionSlot();
}

void primeLanAppVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        appVersionSlot() = version;
}

int lanServerPort(const DeviceStore &store)
{
    bool ok = false;
    const int port = store.get(u"lan_server_port"_s).value_or(QString()).toInt(&ok);
    // "abc" fails through ok, while "80" parses but lies below 1024; both give the default.
    return ok && port >= 1024 && port <= 65535 ? port : LanServer::defaultPort;
}

KeyIdentity lanIdentity(DeviceStore &store)
{
    const QString seed = store.get(u"lan_identity_seed"_s).value_or(QString());
    if (!seed.isEmpty()) {
        const auto bytes = QByteArray::fromBase64Encoding(
            seed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Bytes that decode but that fromSeed rejects by throwing end in the same replacement as
        // text that is not Base64.
        try {
            if (bytes)
                return KeyIdentity::fromSeed(*bytes);
        } catch (const std::exception &) {
            // Replaced below.
        }
        // Reached only with a stored seed; a first run, which has none, gets its identity without
        // this warning.
        qCWarning(lcLan, "The stored identity of this host was unusable and is replaced; "
                         "every machine must pair again.");
    }
    KeyIdentity fresh = KeyIdentity::generate();
    store.set(u"lan_identity_seed"_s, QString::fromLatin1(fresh.seed().toBase64()));
    return fresh;
}

// The comma expression primes the version before reading it. store_ and epoch_ are declared ahead
// of client_, so both exist when the manager is built.
LanProviders::LanProviders(std::shared_ptr<DeviceStore> store, QObject *parent)
    : QObject(parent)
    , store_(std::move(store))
    , client_(new LanClientManager(
          (primeLanAppVersion(), lanAppVersion()), [this] { epoch_.bump(); }, store_, this))
{ }

LanProviders::~LanProviders()
{
    disposeServer();
    client_->dispose();
}

bool LanProviders::isClient() const
{
    return store_->get(modeKey) == u"client"_s;
}

void LanProviders::buildServer(
    AppDatabase &database, LanServer::AuditFn audit, std::function<QString()> shopName)
{
    disposeServer();
    if (isClient())
        return;
    primeLanAppVersion();
    audit_ = audit;
    server_ = new LanServer(lanAppVersion(), database, lanIdentity(*store_), std::move(audit),
        std::move(shopName), store_, this);
    if (store_->get(enabledKey) == u"1"_s) {
        try {
            server_->start(lanServerPort(*store_));
        } catch (const std::exception &) {
            // The server's state shows why; the switch stays off.
        }
    }
    emit serverChanged();
}

void LanProviders::disposeServer()
{
    if (LanServer *server = server_.data()) {
        // Cleared before stop(), so a listener to the server's last changes already finds server()
        // null.
        server_ = nullptr;
        server->stop();
        delete server;
        emit serverChanged();
    }
}

void LanProviders::setLanServerEnabled(bool on)
{
    LanServer *server = server_.data();
    if (!server)
        return;
    if (on) {
        const int port = lanServerPort(*store_);
        server->start(port);
        store_->set(enabledKey, u"1"_s);
        if (audit_)
            audit_(AuditAction::lanServerEnabled, u"Bật máy chủ LAN, cổng "_s + QString::number(port));
    } else {
        server->stop();
        store_->set(enabledKey, u"0"_s);
        if (audit_)
            audit_(AuditAction::lanServerDisabled, u"Tắt máy chủ LAN"_s);
    }
}

void LanProviders::setLanClientMode(bool client, QObject *context, std::function<void()> done)
{
    const QFuture<void> written = store_->set(modeKey, client ? u"client"_s : u"standalone"_s);
    auto *watcher = new QFutureWatcher<void>(this);
    const QPointer<QObject> guard(context);
    // Tells a caller that gave no context from one whose context has since been destroyed; only
    // the latter loses its `done`.
    const bool hadContext = context != nullptr;
    connect(watcher, &QFutureWatcher<void>::finished, this,
        [this, watcher, client, guard, hadContext, done] {
            watcher->deleteLater();
            if (!client)
                client_->forget();
            epoch_.bump();
            if (done && (!hadContext || guard))
                done();
        });
    // Set after the connection is made, so a write that has already finished still reaches the
    // lambda.
    watcher->setFuture(written);
}
