#include "app/korvane_app.h"

#include "services/app_services.h"
#include "app/stack_router.h"
#include "app/routes.h"
#include "app/screen_catalogue.h"
#include "app/screen_wrapper.h"
#include "features/auth/auth_screens.h"
#include "features/lan/lan_gate.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "domain/app_exception.h"
#include "domain/label_set.h"
#include "ui/confirm_dialog.h"
#include "ui/press_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include <QShortcut>

#include <memory>

KorvaneApp::KorvaneApp(AppServices &services, QWidget *parent)
    : QMainWindow(parent)
    , services_(services)
    , router_(new StackRouter([&services] { return services.redirectState(); }))
    , autoLock_(installAutoLock(services, this))
{
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(800, 560);
    // Every dialog, picker and menu the program opens over this window.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        PressGuard::install(*app);
    registerScreens(*router_, services);
    autoBackup_ = new AutoBackupHost(services, router_);
    setCentralWidget(new LanGate(services, new LanHost(autoBackup_)));
    connect(&services, &AppServices::redirectInputsChanged, router_, &StackRouter::refresh);
    router_->go(paths::splash);
    // Escape leaves every pushed screen as its back arrow does (a screen holding unsaved input
    // asks first); dialogs answer it themselves. A held Escape, or one whose press closed a
    // dialog, goes no further back: the program's key policy drops its repeats.
    auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(back, &QShortcut::activated, router_, [this] {
        if (router_->canGoBack())
            router_->back();
    });
}

KorvaneApp::~KorvaneApp() = default;

void KorvaneApp::closeEvent(QCloseEvent *event)
{
    if (!closeDecided_ && !(closingAnyway_ || mayClose())) {
        event->ignore();
        return;
    }
    // Decided: the exit backup runs now, so a close called off above backs nothing up.
    closeDecided_ = true;
    const QPointer<KorvaneApp> self(this);
    if (autoBackup_->holdCloseForExitRun([self] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    closeDecided_ = false;
    QMainWindow::closeEvent(event);
}

bool KorvaneApp::mayClose()
{
    if (!savesLetClose())
        return false;
    TakeBackAlerts *alerts = nullptr;
    try {
        alerts = &takeBackAlerts(services_);
    } catch (const AppException &) {
        return true; // no data open: nothing can be waiting
    }
    const std::optional<int> pending = alerts->pendingCount();
    if (!pending) {
        // A second close while the data has still not answered closes.
        if (waitingForPending_)
            return true;
        waitingForPending_ = true;
        // Asked again once the data has answered.
        const QPointer<KorvaneApp> self(this);
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(alerts, &TakeBackAlerts::changed, this, [self, once, alerts] {
            if (!alerts->pendingCount())
                return;
            QObject::disconnect(*once);
            if (self)
                self->close();
        });
        return false;
    }
    // Typed input a screen has not saved is asked about as leaving that screen asks.
    if (!router_->mayLeaveEveryScreen())
        return false;
    if (*pending == 0)
        return true;
    const LabelSet labels = services_.labels();
    const bool leave = confirmDialog(this, Yes::actsOnTheWarning,
        QStringLiteral("Còn ") + QString::number(*pending) + QStringLiteral(" đơn chưa báo tới ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral(" (") + labels.lc(LabelKey::product)
            + QStringLiteral(" thêm hoặc ") + labels.lc(LabelKey::product)
            + QStringLiteral(" hủy). Thoát bây giờ thì ") + labels.of(LabelKey::kitchenShort)
            + QStringLiteral(" chưa biết; lần mở sau máy sẽ nhắc lại."),
        QStringLiteral("Vẫn thoát"));
    closingAnyway_ = leave;
    return leave;
}

bool KorvaneApp::savesLetClose()
{
    FileSaves &saves = services_.fileSaves();
    if (saves.running().isEmpty())
        return true;
    QStringList names = saves.running();
    names.removeAll(QString());
    // Closing now would cut the file off or leave it unrecorded: the question opens on waiting,
    // and a close that waits comes again once the last file is placed and recorded.
    const QString saving = names.isEmpty() ? QString() : QStringLiteral(" ") + names.join(QStringLiteral(", "));
    const bool wait = confirmDialog(this, Yes::goesOn,
        QStringLiteral("Đang lưu tệp") + saving + QStringLiteral("… Chờ lưu xong rồi thoát?"),
        QStringLiteral("Chờ lưu xong"));
    QObject::disconnect(closeAfterSaves_);
    if (!wait)
        return false;
    if (saves.running().isEmpty())
        return true; // ended while the question was open
    const QPointer<KorvaneApp> self(this);
    closeAfterSaves_ = connect(&saves, &FileSaves::allEnded, this, [self] {
        if (self) {
            QObject::disconnect(self->closeAfterSaves_);
            self->close();
        }
    });
    return false;
}
