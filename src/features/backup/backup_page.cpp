/*
 * Shows the cards for backup encryption, automatic copies, saving, restoring and wiping, and runs
 * their actions as chains of jobs. Stores are fetched on the UI thread, the database is read on
 * its worker, files are handled in the background, and the results come back to the page through
 * callbacks. busy_ covers the working stretches of a save, a restore and a wipe, so a path that
 * sets it has to clear it at its end. Restore and wipe first ask in a dialog of their own, then
 * disconnect the LAN clients and replace the data through AppServices.
 */
#include "features/backup/backup_page.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/backup/backup_envelope.h"
#include "data/backup/backup_file.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/label_set.h"
#include "features/backup/auto_backup_section.h"
#include "features/backup/backup_card.h"
#include "features/backup/backup_dialogs.h"
#include "services/router.h"
#include "ui/confirm_dialog.h"
#include "ui/file_dialogs.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"
#include "ui/outcome_notice.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QFileInfo>

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

constexpr int kMaxWidth = 640;
constexpr int kMargin = 16;

const QString kTypeLabel = QStringLiteral("Bản sao lưu Korvane");

QPushButton *actionButton(const QString &text, ButtonVariant variant = ButtonVariant::filled)
{
    // Made without a parent; the card takes the button over when it is added to the card's row.
    auto *button = new QPushButton(text);
    setButtonVariant(button, variant);
    button->setMinimumHeight(44);
    return button;
}

void paintAsDanger(QPushButton *button)
{
    setButtonVariant(button, ButtonVariant::danger);
}

QString lowerCase(const QString &word)
{
    return word.toLower();
}

} // namespace

// ---- BackupPage

BackupPage::BackupPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("backupPage"));
    auto *scaffold = new PageScaffold(QStringLiteral("Sao lưu và khôi phục"), &router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // A LAN client gets the note alone. encryption_ and backupCard_ are not built on this path, so
    // it must return before the signal is connected and the two reads at the end of the
    // constructor are started.
    if (services_.isLanClient()) {
        auto *note = wrappedLabel(
            QStringLiteral("Máy này là máy khách: dữ liệu nằm trên máy chủ nên sao lưu, khôi phục và "
                           "xóa dữ liệu làm trên máy chủ (máy thu ngân)."),
            TextRole::bodyMedium);
        note->setObjectName(QStringLiteral("lanClientNote"));
        note->setAlignment(Qt::AlignCenter);
        auto *centre = new QWidget;
        auto *layout = new QVBoxLayout(centre);
        layout->setContentsMargins(32, 32, 32, 32);
        // Equal stretches above and below keep the note in the middle of the page's height.
        layout->addStretch(1);
        layout->addWidget(note);
        layout->addStretch(1);
        scaffold->setBody(centre);
        return;
    }

    QVBoxLayout *column = nullptr;
    // centredColumn makes the layout and hands it back through the last argument; `column` is null
    // until then.
    QWidget *scroll = centredColumn(kMaxWidth, kMargin, &column);
    column->setSpacing(12);
    // This only builds the encryption and the backup card. Their place on the page is decided by
    // the addWidget calls below, which put the automatic backup section between them.
    buildCards(scroll);
    column->addWidget(encryption_);
    column->addWidget(new AutoBackupSection(services_));
    column->addWidget(backupCard_);

    const LabelSet labels = services_.labels();
    auto *restoreCard = new BackupCard(QStringLiteral("Khôi phục từ tệp"));
    restoreCard->setText(QStringLiteral(
        "Thay thế TOÀN BỘ dữ liệu hiện tại bằng dữ liệu trong tệp sao lưu. Ứng dụng tự lưu một bản an "
        "toàn của dữ liệu hiện tại trước khi ghi đè. Tài khoản nhân viên và PIN trên máy này được giữ "
        "nguyên; nhật ký thao tác trong tệp được gộp vào nhật ký hiện có (không làm mất nhật ký trên "
        "máy)."));
    auto *restoreButton = actionButton(QStringLiteral("Chọn tệp để khôi phục"));
    connect(restoreButton, &QPushButton::clicked, this, &BackupPage::restore);
    restoreCard->actions()->addWidget(restoreButton);
    // The stretch takes the spare width, so the button keeps its own size at the start of the row.
    restoreCard->actions()->addStretch(1);
    column->addWidget(restoreCard);

    auto *wipeCard = new BackupCard(QStringLiteral("Xóa toàn bộ dữ liệu"));
    wipeCard->setText(QStringLiteral("Xóa ") + lowerCase(labels.menu()) + QStringLiteral(", ")
        + labels.tableLc()
        + QStringLiteral(", đơn hàng và thông tin quán trên máy này. Không xóa tài khoản nhân viên và "
                         "nhật ký thao tác. Không thể hoàn tác nếu chưa sao lưu."));
    auto *wipeButton = actionButton(QStringLiteral("Xóa toàn bộ dữ liệu"));
    paintAsDanger(wipeButton);
    connect(wipeButton, &QPushButton::clicked, this, &BackupPage::wipe);
    wipeCard->actions()->addWidget(wipeButton);
    wipeCard->actions()->addStretch(1);
    column->addWidget(wipeCard);
    column->addStretch(1);
    // Together with the save button added in buildCards, these are what setBusy disables. The
    // encryption buttons must stay out of the list: showEncryption deletes them when the state
    // changes, and the list would keep dead pointers.
    actionButtons_ << restoreButton << wipeButton;
    scaffold->setBody(scroll);

    // The card follows this signal and reads the state again; the button handlers drop the return
    // values of the encryption flows.
    connect(&services_, &AppServices::backupEncryptionChanged, this, &BackupPage::readEncryption);
    readEncryption();
    readLastBackup();
}

BackupPage::~BackupPage() = default;

// The cards are stored in members and have no parent until the constructor adds them to the
// column. The argument is not used.
void BackupPage::buildCards(QWidget *)
{
    encryption_ = new BackupCard(QStringLiteral("Mã hóa tệp sao lưu"));
    encryption_->setObjectName(QStringLiteral("encryptionCard"));
    // Nothing has been read from the database yet, which showEncryption counts as off;
    // readEncryption corrects the card when its answer arrives.
    showEncryption();

    const LabelSet labels = services_.labels();
    backupCard_ = new BackupCard(QStringLiteral("Sao lưu dữ liệu"));
    backupCard_->setObjectName(QStringLiteral("backupCard"));
    backupCard_->setText(QStringLiteral("Lưu toàn bộ ") + lowerCase(labels.menu()) + QStringLiteral(", ")
        + labels.tableLc()
        + QStringLiteral(", đơn hàng, thông tin quán và nhật ký thao tác 6 tháng gần nhất vào một tệp "
                         "(.korvane). Hãy cất tệp ở nơi an toàn (ổ USB, ổ đĩa khác). Tệp không chứa "
                         "PIN hay tài khoản nhân viên, nhưng nhật ký có tên nhân viên và việc họ đã "
                         "làm ở dạng đọc được."));
    auto *save = actionButton(QStringLiteral("Tạo bản sao lưu"));
    connect(save, &QPushButton::clicked, this, &BackupPage::backup);
    backupCard_->actions()->addWidget(save);
    backupCard_->actions()->addStretch(1);
    actionButtons_ << save;
}

void BackupPage::readEncryption()
{
    // Without a store the card is left as it stands.
    const auto keys = reachStore(this, [this] { return services_.stores()->backupKeys(); });
    if (!keys)
        return;
    services_.jobs().db(
        this, [keys] { return keys->isConfigured(); },
        [this](bool on) {
            encrypted_ = on;
            showEncryption();
        },
        [this](std::exception_ptr) {
            // A failed read drops the earlier answer instead of keeping it, and the card goes back
            // to its text for encryption that is off.
            encrypted_.reset();
            showEncryption();
        });
}

void BackupPage::showEncryption()
{
    const bool on = encrypted_.value_or(false);
    // An unchanged state leaves the row alone. A second answer of "on", for example, keeps the
    // same two buttons along with their focus.
    if (shownEncrypted_ == on)
        return;
    shownEncrypted_ = on;
    QHBoxLayout *row = encryption_->actions();
    // takeAt gives up the layout item but not its widget, which would stay on the card as a child,
    // so both have to be freed. The loop ends when the row is empty and takeAt returns null.
    while (QLayoutItem *item = row->takeAt(0)) {
        // The button may still be in the middle of the click that led here, so it is deleted
        // later, while the item itself can go at once.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (on) {
        encryption_->setText(QStringLiteral(
            "Đã bật: mọi bản sao lưu mới đều được mã hóa. Mở tệp cần mật khẩu sao lưu hoặc mã khôi "
            "phục sao lưu; máy này không lưu mật khẩu. Mất cả hai thì các bản sao không thể mở lại."));
        auto *change = actionButton(QStringLiteral("Đổi mật khẩu"), ButtonVariant::outlined);
        auto *code = actionButton(QStringLiteral("Tạo mã khôi phục mới"), ButtonVariant::outlined);
        connect(change, &QPushButton::clicked, this, [this] { changeBackupPassword(this, services_); });
        connect(code, &QPushButton::clicked, this, [this] { regenerateBackupRecovery(this, services_); });
        // Adding a button to the row makes it a child of the card, and the card's event() then
        // queues the pass that puts it in its place in the Tab order.
        row->addWidget(change);
        row->addWidget(code);
    } else {
        encryption_->setText(QStringLiteral(
            "Chưa bật. Tệp sao lưu hiện KHÔNG được mã hóa. Bật mã hóa để tệp (kể cả bản tự động sau "
            "này) không đọc được nếu bị lộ hoặc thất lạc. Bạn đặt một mật khẩu sao lưu và nhận một mã "
            "khôi phục để in ra giấy."));
        auto *enable = actionButton(QStringLiteral("Bật mã hóa"));
        connect(enable, &QPushButton::clicked, this, [this] { enableBackupEncryption(this, services_); });
        row->addWidget(enable);
    }
    // The loop above removed the old stretch together with the buttons, so a new one is needed
    // after each rebuild.
    row->addStretch(1);
}

void BackupPage::readLastBackup()
{
    const auto settings = reachStore(this, [this] { return services_.stores()->settings(); });
    if (!settings)
        return;
    // A failed read sets an empty footer, which the card hides, so a failure does not look like a
    // shop that has never made a backup.
    services_.jobs().db(
        this, [settings] { return settings->lastBackupAt(); },
        [this](const std::optional<QDateTime> &last) {
            // The time is turned into local time before both parts are formatted, so that date and
            // hour agree: 20:30 UTC on 1 May reads as 03:30 on 2 May at UTC+7. No value means that
            // no backup has been recorded.
            backupCard_->setFooter(last ? QStringLiteral("Lần gần nhất: ") + dmy(last->toLocalTime())
                        + QLatin1Char(' ') + hm(last->toLocalTime())
                                        : QStringLiteral("Chưa từng sao lưu"));
        },
        [this](std::exception_ptr) { backupCard_->setFooter(QString()); });
}

void BackupPage::setBusy(bool busy)
{
    // The flag stops the handlers themselves, and the disabled buttons show it to the person.
    busy_ = busy;
    for (QPushButton *button : actionButtons_)
        button->setEnabled(!busy);
}

void BackupPage::say(const QString &text)
{
    showNotice(this, text);
}

void BackupPage::sayError(const QString &text)
{
    showErrorNotice(this, text);
}

void BackupPage::backup()
{
    if (busy_)
        return;
    const auto keys = reachStore(this, [this] { return services_.stores()->backupKeys(); });
    const auto service = reachStore(this, [this] { return services_.stores()->backups(); });
    if (!keys || !service)
        return;
    const QPointer<BackupPage> self(this);
    // The state is read again instead of taken from encrypted_, which may be empty after a failed
    // read; the question has to match the file that is about to be made.
    services_.jobs().db(this, [keys] { return keys->isConfigured(); }, [=](bool encrypted) {
        const QString question = encrypted
            ? QStringLiteral("Tệp sao lưu được MÃ HÓA: cần mật khẩu sao lưu hoặc mã khôi phục sao lưu để "
                             "mở. Nó chứa nhật ký thao tác 6 tháng gần nhất. Hãy cất ở nơi an toàn.")
            : QStringLiteral("Tệp sao lưu KHÔNG được mã hóa và chứa nhật ký thao tác 6 tháng gần nhất "
                             "(tên nhân viên và việc họ đã làm). Không chứa PIN. Nên bật mã hóa ở mục "
                             "trên. Hãy cất tệp ở nơi an toàn và đừng gửi qua kênh không tin cậy.");
        // The page may be destroyed while the question is open, so `self` is tested again after
        // the answer.
        if (!confirmDialog(self, Yes::goesOn, question, QStringLiteral("Tạo bản sao lưu"))
            || !self)
            return;
        // From here on the progress steps given in backupSave lock and unlock the page.
        self->services_.fileSaves().start(self, self->backupSave(service));
    });
}

// The work is nested in the order it runs: the read returns a build step, and the build returns
// the file's name with one function that copies it and one that records it. Each holds the service
// and its data by value, so none of them depends on the page.
SaveRequest BackupPage::backupSave(std::shared_ptr<const BackupService> service)
{
    // The data is read on the database worker, packed and encrypted in the background and
    // copied in pieces (it may be as large as a backup gets); the audit row and the time of the
    // last backup are written once the person has placed the file.
    const auto read = [service] {
        const BackupDraft draft = service->beginBackup();
        return FileBuild {QString(), [service, draft] {
                              const BackupFile made = service->finish(draft);
                              return FileToSave {made.fileName,
                                  [made](const QString &path, const Cancellation &closing) {
                                      // The content is copied to the place the person chose, and
                                      // the cancellation object is passed along so that a long
                                      // copy can be stopped.
                                      return made.content->copyTo(path, closing);
                                  },
                                  [service, made, startedBy = draft.startedBy](const QString &path) {
                                      // `startedBy` comes from the draft, so the record names
                                      // whoever began the backup, whatever happened while the
                                      // person was choosing a place.
                                      service->recordBackup(made, path, startedBy);
                                  }};
                          }};
    };
    const QPointer<BackupPage> self(this);
    const auto progress = [self](SaveStep step, const QString &) {
        switch (step) {
        // The page is locked from the start of the read, and building keeps that lock and the same
        // notice.
        case SaveStep::reading:
            self->setBusy(true);
            self->say(QStringLiteral("Đang tạo bản sao lưu..."));
            break;
        case SaveStep::building:
            break;
        // While the person picks a place there is no work to report, so the notice is taken away
        // and the buttons are enabled. Writing locks them again.
        case SaveStep::choosing:
            self->setBusy(false);
            NoticeHost::forWindow(self)->hideNotice();
            break;
        case SaveStep::writing:
            self->setBusy(true);
            self->say(QStringLiteral("Đang lưu bản sao lưu..."));
            break;
        // The time of the last backup has just been written, so the footer is read again. The
        // ended step only unlocks, as it has no new time to show.
        case SaveStep::recorded:
            self->setBusy(false);
            self->readLastBackup();
            break;
        case SaveStep::ended:
            self->setBusy(false);
            break;
        }
    };
    return SaveRequest {read, {QStringLiteral("korvane")}, kTypeLabel,
        QStringLiteral("Đã lưu bản sao lưu: "), backupErrorText, progress};
}

void BackupPage::restore()
{
    if (busy_)
        return;
    std::optional<QString> path;
    // A dialog that throws is reported at once. Nothing has been locked yet, so there is nothing
    // to undo.
    try {
        path = fileDialogs().pickFile(this,
            {QStringLiteral("korvane"), QStringLiteral("dravelo"), QStringLiteral("zip")}, kTypeLabel);
    } catch (...) {
        sayError(backupErrorText(std::current_exception()));
        return;
    }
    // No path means that the person cancelled, which needs no message.
    if (!path)
        return;
    const std::shared_ptr<const BackupService> service
        = reachStore(this, [this] { return services_.stores()->backups(); });
    if (!service)
        return;
    const QPointer<BackupPage> self(this);
    const Jobs jobs = services_.jobs();
    // The lock now lasts across the copy, the unlocking, the check and the preview. Every way out
    // has to release it: a failed job, a cancelled unlock, a declined preview and both endings of
    // the replacement.
    setBusy(true);
    // Shared by the three jobs below, which is why it captures only the guarded page and can be
    // copied into each callback.
    auto failed = [self](std::exception_ptr error) {
        if (!self)
            return;
        self->setBusy(false);
        self->sayError(backupErrorText(error));
    };
    // The chosen file is copied into the data folder's private work area (looked at first, and
    // only while the disk keeps the shop's room), so that nothing read later can change under
    // the restore. What the copy and the check need of the shop's database is read first, on
    // the database worker; the copy and the check then read only files.
    jobs.db(this, [service] { return service->restoreCopyLayout(); },
        [=, path = *path](const std::optional<RestoreCopyLayout> &layout) {
            jobs.background(self,
                [service, path, layout, closing = jobs.closing()] {
                    const std::shared_ptr<const BackupContent> copy = service->privateCopy(path, layout, closing);
                    QFile file(copy->path());
                    // Whether a file is encrypted is read from its contents, not from its
                    // extension. A copy that cannot be opened counts as not encrypted here and
                    // goes on to inspect().
                    const bool encrypted = file.open(QIODevice::ReadOnly) && isEncryptedBackup(file);
                    return std::make_pair(copy, encrypted);
                },
                [=](const std::pair<std::shared_ptr<const BackupContent>, bool> &copied) {
                    const auto &[copy, encrypted] = copied;
                    // A plain file is checked as it was copied. For an encrypted one the unlocked
                    // content takes its place, so inspect() is given readable data in both cases.
                    std::shared_ptr<const BackupContent> content = copy;
                    if (encrypted) {
                        // The dialog opens the private copy, not the file the person chose. It
                        // runs its own event loop, so the page is tested again before it is used.
                        content = unlockBackup(self, jobs, service, copy->path());
                        if (!self)
                            return;
                        // Null means that the person cancelled the unlocking: the page is released
                        // without an error notice.
                        if (!content) {
                            self->setBusy(false);
                            return;
                        }
                    }
                    self->say(QStringLiteral("Đang kiểm tra tệp..."));
                    jobs.background(self,
                        [service, content, layout, closing = jobs.closing()] {
                            return service->inspect(content, layout, closing);
                        },
                        [self, service](const BackupPreview &preview) {
                            // The notice about the check is removed before the preview opens.
                            // busy_ stays set, and restorePreview releases it.
                            NoticeHost::forWindow(self)->hideNotice();
                            self->restorePreview(service, preview);
                        },
                        failed);
                },
                failed);
        },
        failed);
}

void BackupPage::restorePreview(
    std::shared_ptr<const BackupService> service, const BackupPreview &preview)
{
    ScopedDialog<RestoreDialog> dialog(this, preview, services_.labels());
    const bool confirmed = dialog.exec();
    const QPointer<BackupPage> self(this);
    if (!confirmed || !self) {
        if (self)
            setBusy(false);
        return;
    }
    // The clients are told why they lose the connection, and only once the person has confirmed.
    // It comes before replaceData, so they are not working on data that is being exchanged.
    services_.disconnectLanClients(QStringLiteral("Máy chủ đang khôi phục dữ liệu. Sẽ tự nối lại."));
    say(QStringLiteral("Đang khôi phục dữ liệu..."));
    // The outcome is told through this object and not through the page, so it is reported even if
    // the page was closed in the meantime.
    const OutcomeNotice notice(this);
    // The work stores the placed safety copy here and the success callback reads it. Sharing it
    // lets the value pass between the two, as the callback receives no result.
    const auto safetyCopy = std::make_shared<PlacedFile>();
    services_.replaceData(
        notice,
        [service, preview, writer = services_.safetyBackupWriter(), safetyCopy] {
            *safetyCopy = service->restore(preview, writer);
        },
        [self, notice, safetyCopy] {
            // Only the page's own state needs the page; the notice below does not.
            if (self) {
                self->setBusy(false);
                self->readLastBackup();
            }
            const QString restored = QStringLiteral("Đã khôi phục dữ liệu từ bản sao lưu.");
            // A warning about the safety copy turns the news into a failure notice holding both
            // sentences, so the person learns that the restore succeeded and also what went wrong
            // with the copy.
            if (safetyCopy->warning.isEmpty())
                notice.news(restored);
            else
                notice.failure(restored + u' ' + safetyCopy->warning);
        },
        [self, notice](std::exception_ptr error) {
            if (self)
                self->setBusy(false);
            notice.failure(backupErrorText(error));
        });
}

void BackupPage::wipe()
{
    if (busy_)
        return;
    {
        // The inner block destroys the dialog before the wipe begins.
        ScopedDialog<WipeDialog> dialog(this, services_.labels());
        if (!dialog.exec())
            return;
    }
    const auto service = reachStore(this, [this] { return services_.stores()->backups(); });
    if (!service)
        return;
    // As in a restore, the clients are sent away with a reason before the data changes under them,
    // and not before the store is known to be there.
    services_.disconnectLanClients(QStringLiteral("Máy chủ đang xóa dữ liệu. Sẽ tự nối lại."));
    setBusy(true);
    say(QStringLiteral("Đang xóa dữ liệu..."));
    const QPointer<BackupPage> self(this);
    const OutcomeNotice notice(this);
    // The service is captured by value, so it lives until the wipe has run, even if the page does
    // not.
    services_.replaceData(
        notice, [service] { service->wipeAll(); },
        [self, notice] {
            if (self)
                self->setBusy(false);
            notice.news(QStringLiteral("Đã xóa toàn bộ dữ liệu."));
        },
        [self, notice](std::exception_ptr error) {
            if (self)
                self->setBusy(false);
            notice.failure(backupErrorText(error));
        });
}

// ---- RestoreDialog

RestoreDialog::RestoreDialog(QWidget *parent, const BackupPreview &preview, const LabelSet &labels)
    : AppDialog(parent, QStringLiteral("Khôi phục dữ liệu"), 460)
{
    setObjectName(QStringLiteral("restoreDialog"));
    // What the shop's screens show: hidden groups, products and tables are not counted.
    const auto count = [&preview](const char *table) {
        // `preview` is captured by reference, which is enough because the counts are taken while
        // the constructor runs.
        return QString::number(preview.shownCount(QString::fromLatin1(table)));
    };
    const QDateTime created = preview.manifest.createdAt.toLocalTime();
    const QString product = labels.lc(LabelKey::product);
    // Each entry becomes a line of its own. With 120 orders and 340 order items the last one reads
    // "• 120 đơn hàng (340 dòng ...)", followed by the shop's own word for a product.
    const QStringList lines {
        QStringLiteral("Sao lưu lúc ") + dmy(created) + QLatin1Char(' ') + hm(created)
            + QStringLiteral(" (Korvane ") + preview.manifest.appVersion + QStringLiteral(")."),
        QStringLiteral("• ") + count("categories") + QStringLiteral(" nhóm, ") + count("products")
            + QLatin1Char(' ') + product + QStringLiteral(", ") + count("product_options")
            + QLatin1Char(' ') + labels.optionLc(),
        QStringLiteral("• ") + count("dining_tables") + QLatin1Char(' ') + labels.tableLc(),
        QStringLiteral("• ") + count("orders") + QStringLiteral(" đơn hàng (") + count("order_items")
            + QStringLiteral(" dòng ") + product + QLatin1Char(')'),
    };
    for (const QString &line : lines)
        body()->addWidget(wrappedLabel(line, TextRole::bodyMedium));
    auto *warning = wrappedLabel(
        QStringLiteral("Dữ liệu HIỆN TẠI sẽ bị thay thế hoàn toàn. Ứng dụng tự lưu một bản an toàn của "
                       "dữ liệu hiện tại trước khi ghi đè."),
        TextRole::error);
    // font() gives a read-only reference, so a copy is changed and set again; size and family stay
    // those of the error style.
    QFont bold = warning->font();
    bold.setWeight(QFont::DemiBold);
    warning->setFont(bold);
    body()->addWidget(warning);
    understood_ = new QCheckBox(QStringLiteral("Tôi hiểu và muốn thay thế dữ liệu hiện tại"));
    body()->addWidget(understood_);
    auto *cancel = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    restore_ = addButton(QStringLiteral("Khôi phục"), ButtonVariant::filled);
    restore_->setEnabled(false);
    // toggled carries the new state straight into setEnabled, so taking the tick away disables the
    // button again.
    connect(understood_, &QCheckBox::toggled, restore_, &QPushButton::setEnabled);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This button is the one control here that accepts the dialog, and it works only while the box
    // is ticked, so a true result of exec() means that the person agreed.
    connect(restore_, &QPushButton::clicked, this, &QDialog::accept);
    setInitialFocus(understood_);
}

// ---- WipeDialog

WipeDialog::WipeDialog(QWidget *parent, const LabelSet &labels)
    : AppDialog(parent, QStringLiteral("Xóa toàn bộ dữ liệu?"), 420)
{
    setObjectName(QStringLiteral("wipeDialog"));
    body()->addWidget(wrappedLabel(labels.menu() + QStringLiteral(", ") + labels.tableLc()
            + QStringLiteral(", đơn hàng và thông tin quán sẽ bị xóa vĩnh viễn. Hãy tạo bản sao lưu "
                             "trước nếu bạn có thể cần lại."),
        TextRole::bodyMedium));
    body()->addWidget(new QLabel(QStringLiteral("Gõ XÓA để xác nhận")));
    field_ = new QLineEdit;
    field_->setAccessibleName(QStringLiteral("Gõ XÓA để xác nhận"));
    body()->addWidget(field_);
    auto *cancel = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    wipe_ = addButton(QStringLiteral("Xóa vĩnh viễn"), ButtonVariant::filled);
    paintAsDanger(wipe_);
    wipe_->setEnabled(false);
    // The text is tested at every change, so removing a letter after typing the word disables the
    // button again.
    connect(field_, &QLineEdit::textChanged, this,
        [this](const QString &text) { wipe_->setEnabled(confirms(text)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(wipe_, &QPushButton::clicked, this, &QDialog::accept);
    setInitialFocus(field_);
}

// Spaces around the word and its case do not matter: " xóa " becomes "XÓA" and is accepted, while
// "xoa" without the accent is not.
bool WipeDialog::confirms(const QString &typed)
{
    // Some keyboards send Ó as one character, others as O followed by a combining accent. Form C
    // joins the second into the first, so both ways of typing compare equal; the literal is
    // normalised too, so both sides have the same form.
    return typed.normalized(QString::NormalizationForm_C).trimmed().toUpper()
        == QStringLiteral("XÓA").normalized(QString::NormalizationForm_C);
}
