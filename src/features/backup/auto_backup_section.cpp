/*
 * Draws the automatic backup card from the service's state and runs the three flows its buttons
 * start. The flows do not touch the card's content: they ask the person, call the backup service
 * and report in notices, and the autoBackupChanged signal makes rebuild draw the card afresh. The
 * dialogs and the worker job take time in which the card may be destroyed, so enableFlow checks a
 * guarded pointer after each of them.
 */
#include "features/backup/auto_backup_section.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/backup/auto_backup_service.h"
#include "data/backup/backup_key_repository.h"
#include "domain/date_texts.h"
#include "features/backup/backup_dialogs.h"
#include "ui/app_icons.h"
#include "ui/confirm_dialog.h"
#include "ui/file_dialogs.h"
#include "ui/notice_host.h"
#include "ui/outcome_notice.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// `colour` tints the icon only and has to suit the variant: onPrimary on a filled button, primary
// on an outlined one. The button gets its parent when it is added to the card's layout.
QPushButton *cardButton(const QString &text, ButtonVariant variant, AppIcon icon, QRgb colour)
{
    auto *button = new QPushButton(appIcon(icon, QColor(colour)), text);
    setButtonVariant(button, variant);
    button->setMinimumHeight(44);
    return button;
}

// takeAt hands over each item, so it must be deleted here. Widgets go through deleteLater, because
// a rebuild may be set off while a click on one of these buttons is still being handled. A nested
// row is emptied first, then deleted as an item itself; a stretch is just deleted.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

QString autoBackupWhen(const std::optional<QDateTime> &time)
{
    if (!time)
        return QStringLiteral("chưa có");
    // Converted before formatting, so that day and hour belong together: 17:30 UTC reads 00:30 of
    // the following day on a machine at UTC+7.
    const QDateTime local = time->toLocalTime();
    return dmy(local) + QLatin1Char(' ') + hm(local);
}

AutoBackupSection::AutoBackupSection(AppServices &services, QWidget *parent)
    : BackupCard(QStringLiteral("Sao lưu tự động ra ngoài máy"), parent)
    , services_(services)
{
    setObjectName(QStringLiteral("autoBackupSection"));
    connect(&services_, &AppServices::autoBackupChanged, this, &AutoBackupSection::rebuild);
    rebuild();
}

void AutoBackupSection::clearLayouts()
{
    clearLayout(content());
    clearLayout(actions());
}

// Everything is thrown away and built again, so no label or button can linger from the earlier
// state. While backups are off, only the explanation and the enable button are built.
void AutoBackupSection::rebuild()
{
    clearLayouts();
    const AutoBackupState &state = services_.autoBackupState();
    if (!state.enabled) {
        setText(QStringLiteral(
            "Đang TẮT. Bật để app tự lưu bản sao đã mã hóa vào một thư mục ngoài máy bán hàng (ổ "
            "USB, ổ mạng, hoặc thư mục đồng bộ của Google Drive for desktop/OneDrive). Lưu khi mở "
            "app, 15 phút sau khi có thay đổi và khi đóng app; giữ 7 ngày gần nhất. Cần bật mã hóa "
            "tệp sao lưu trước."));
        auto *enable = cardButton(QStringLiteral("Bật sao lưu tự động"), ButtonVariant::filled,
            AppIcon::upload, scheme::onPrimary);
        connect(enable, &QPushButton::clicked, this, &AutoBackupSection::enableFlow);
        actions()->addWidget(enable);
        actions()->addStretch(1);
        return;
    }
    // Removes the explanation that the switched-off card shows.
    setText(QString());
    // This one flag picks the icon, its colour and the sentence, so the three agree.
    const bool attention = state.needsAttention(services_.clock()());
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(attention ? AppIcon::warning : AppIcon::checkCircle, 22,
        QColor(attention ? scheme::error : scheme::primary)));
    status->addWidget(icon);
    status->addWidget(wrappedLabel(attention
            ? QStringLiteral("Cần chú ý: sao lưu tự động đang gặp sự cố")
            : QStringLiteral("Đang bật"),
        attention ? TextRole::error : TextRole::bodyMedium), 1);
    content()->addLayout(status);
    content()->addWidget(wrappedLabel(
        QStringLiteral("Thư mục: ") + state.folder.value_or(QStringLiteral("—")), TextRole::bodyMedium));
    content()->addWidget(wrappedLabel(
        QStringLiteral("Lần thành công gần nhất: ") + autoBackupWhen(state.lastOk), TextRole::bodyMedium));
    // The count is of failures in a row: with `failures` at 3 the line reads "Lỗi gần nhất (3 lần
    // liên tiếp): " and then the error.
    if (state.lastError)
        content()->addWidget(wrappedLabel(QStringLiteral("Lỗi gần nhất (") + QString::number(state.failures)
                + QStringLiteral(" lần liên tiếp): ") + *state.lastError,
            TextRole::error));
    auto *run = cardButton(QStringLiteral("Sao lưu ngay"), ButtonVariant::filled, AppIcon::sync,
        scheme::onPrimary);
    auto *off = cardButton(
        QStringLiteral("Tắt"), ButtonVariant::outlined, AppIcon::cloudOff, scheme::primary);
    connect(run, &QPushButton::clicked, this, &AutoBackupSection::runNow);
    connect(off, &QPushButton::clicked, this, &AutoBackupSection::disableFlow);
    actions()->addWidget(run);
    actions()->addWidget(off);
    actions()->addStretch(1);
}

void AutoBackupSection::enableFlow()
{
    // Fetched on the UI thread. The job below holds the shared pointer, which keeps the repository
    // alive while the worker uses it.
    const std::shared_ptr<BackupKeyRepository> keys
        = reachStore(this, [this] { return services_.stores()->backupKeys(); });
    if (!keys)
        return;
    const QPointer<AutoBackupSection> self(this);
    services_.jobs().db(this, [keys] { return keys->isConfigured(); }, [self](bool encrypted) {
        if (!self)
            return;
        if (!encrypted) {
            // `self` is tested after the dialog on purpose: the card may have gone while the
            // dialog was open, whatever the answer was.
            if (!confirmDialog(self, Yes::goesOn,
                    QStringLiteral("Bản sao lưu ra ngoài máy luôn phải được mã hóa. Bạn cần bật mã "
                                   "hóa tệp sao lưu (đặt mật khẩu và nhận mã khôi phục) trước."),
                    QStringLiteral("Bật mã hóa ngay"))
                || !self)
                return;
            // Once encryption is set up the flow goes straight on to the folder. Cancelling a
            // later step leaves encryption on, since nothing here undoes it.
            if (!enableBackupEncryption(self, self->services_) || !self)
                return;
        }
        const std::optional<QString> folder = fileDialogs().pickDirectory(self);
        if (!folder || !self)
            return;
        // The text names the folder just picked, so the person agrees to that very place; the
        // service is not called before this consent.
        const QString consent = QStringLiteral(
                                    "Bản sao lưu (đã mã hóa, chứa đơn hàng và nhật ký thao tác có "
                                    "tên nhân viên) sẽ được tự động ghi vào:")
            + QStringLiteral("\n\n") + *folder + QStringLiteral("\n\n")
            + QStringLiteral(
                "Nếu thư mục này được đồng bộ lên đám mây (Google Drive for desktop, OneDrive...), "
                "các bản mã hóa sẽ được tải lên dịch vụ đó theo cài đặt của bạn. Bạn chịu trách "
                "nhiệm về nơi lưu này và cần thông báo cho nhân viên biết dữ liệu của họ nằm trong "
                "bản sao. Ứng dụng giữ 7 ngày gần nhất và chỉ xóa các tệp do Korvane tạo "
                "(korvane_auto_*.korvane).");
        if (!confirmDialog(
                self, Yes::actsOnTheWarning, consent, QStringLiteral("Tôi đồng ý, bật"))
            || !self)
            return;
        // Asked for only now, after the dialogs, and it may be null; the flow then ends without
        // switching anything on.
        AutoBackupService *service = self->services_.autoBackup();
        if (!service)
            return;
        showNotice(self, QStringLiteral("Đang tạo bản sao lưu đầu tiên..."));
        // The callbacks hold this notice rather than the card, so they do not touch the card when
        // the first backup finishes.
        const OutcomeNotice notice(self);
        service->enable(
            *folder,
            [notice](const AutoBackupResult &first) {
                // A first copy that comes with a warning is reported by that warning instead of
                // the good news.
                if (first.warning.isEmpty())
                    notice.news(QStringLiteral("Đã bật và tạo bản sao lưu đầu tiên."));
                else
                    notice.failure(first.warning);
            },
            [notice](std::exception_ptr error) { notice.failure(backupErrorText(error)); });
    });
}

void AutoBackupSection::runNow()
{
    AutoBackupService *service = services_.autoBackup();
    if (!service)
        return;
    const OutcomeNotice notice(this);
    // With a backup already running the starting notice is left out, but runOnce is still called
    // and its outcome is still shown.
    if (!service->isRunning())
        showNotice(this, QStringLiteral("Đang sao lưu..."));
    service->runOnce(
        [notice](const AutoBackupResult &result) {
            // There are three outcomes: a clean success names the file, a success with a warning
            // shows the warning as a failure, and a failed run shows its message or a general
            // sentence when it has none.
            if (result.ok && result.warning.isEmpty())
                notice.news(QStringLiteral("Đã sao lưu: ") + result.fileName.value_or(QString()));
            else if (result.ok)
                notice.failure(result.warning);
            else
                notice.failure(result.message.value_or(QStringLiteral("Không sao lưu được.")));
        },
        [notice](std::exception_ptr error) { notice.failure(backupErrorText(error)); });
}

void AutoBackupSection::disableFlow()
{
    if (!confirmDialog(this, Yes::actsOnTheWarning,
            QStringLiteral("Tắt sao lưu tự động? Các bản đã lưu trong thư mục vẫn còn, nhưng sẽ không "
                           "có bản mới."),
            QStringLiteral("Tắt")))
        return;
    AutoBackupService *service = services_.autoBackup();
    if (!service)
        return;
    const QPointer<AutoBackupSection> self(this);
    // Success needs no notice, as the redrawn card shows it. A failure is shown only while the
    // card still exists.
    service->disable([] {},
        [self](std::exception_ptr error) {
            if (self)
                showErrorNotice(self, backupErrorText(error));
        });
}
