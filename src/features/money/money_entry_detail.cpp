/*
 * Shows one voucher with its pictures and lets its note be edited, the voucher be voided and
 * pictures be added or removed. reload() reads a snapshot on the database worker, has its pictures
 * decoded in the background, and showSnapshot() then replaces the members and rebuilds the
 * content. Changes are written through the store and followed by another reload, so the dialog
 * shows what is stored and not a local guess. The voucher passed to the constructor supplies the
 * id and the title before the first snapshot arrives.
 */
#include "features/money/money_entry_detail.h"

#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "data/repositories/money_repository.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "data/images/evidence_image.h"
#include "features/money/evidence_widgets.h"
#include "features/money/money_icons.h"
#include "features/money/money_texts.h"
#include "ui/async_body.h"
#include "ui/file_dialogs.h"
#include "ui/flow_layout.h"
#include "ui/modal_windows.h"
#include "ui/prompt_text.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kDialogWidth = 460;
constexpr int kLabelWidth = 120;
constexpr int kThumbnailSide = 96;

// Gives for example "Phiếu thu #12" for income with id 12.
QString headlineOf(const MoneyEntry &entry)
{
    return QStringLiteral("Phiếu ") + (entry.kind == MoneyKind::income ? QStringLiteral("thu")
                                                                       : QStringLiteral("chi"))
        + QStringLiteral(" #") + QString::number(entry.id);
}

// Date and time are taken from one local value, so they agree near midnight, when the local day
// can differ from the stored one. A missing name is shown as a dash.
QString whoAndWhen(const std::optional<QString> &name, const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    return name.value_or(QStringLiteral("—")) + QStringLiteral(" · ") + dmy(local)
        + QStringLiteral(" ") + hm(local);
}

} // namespace

// Carries one reading of the voucher from job to job as a value. images runs parallel to
// attachments: a picture that cannot be decoded still takes its place as a null image, otherwise
// later pictures would be matched to the wrong attachment.
struct MoneyEntryDetail::Snapshot
{
    MoneyEntry entry {};
    QList<MoneyAttachment> attachments;
    QList<QImage> images;
    QList<MoneyCategory> categories;
};

// reload() comes last because its callbacks use the body and the buttons made above it.
MoneyEntryDetail::MoneyEntryDetail(QWidget *parent, const Jobs &jobs,
    std::shared_ptr<MoneyRepository> store, Clock clock, const MoneyEntry &entry,
    const QString &categoryName)
    : AppDialog(parent, headlineOf(entry), kDialogWidth)
    , jobs_(jobs)
    , store_(std::move(store))
    , clock_(std::move(clock))
    , entry_(entry)
    , category_(categoryName)
    , body_(new AsyncBody)
{
    setObjectName(QStringLiteral("moneyEntryDetail"));
    body()->addWidget(body_);
    editNote_ = addButton(QStringLiteral("Sửa ghi chú"), ButtonVariant::text);
    void_ = addButton(QStringLiteral("Hủy phiếu"), ButtonVariant::text);
    close_ = addButton(QStringLiteral("Đóng"), ButtonVariant::filled);
    // Both stay hidden until a snapshot has been read, and so also when the first load fails,
    // because whether they apply depends on the stored state.
    editNote_->hide();
    void_->hide();
    connect(editNote_, &QPushButton::clicked, this, &MoneyEntryDetail::editNote);
    connect(void_, &QPushButton::clicked, this, &MoneyEntryDetail::voidEntry);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

// The day compared is that of the voucher's creation, not its own business date. A voucher entered
// today for last week can be edited today, while one entered yesterday cannot. A voided voucher is
// never editable.
bool MoneyEntryDetail::isEditable() const
{
    return !entry_.voidedAt && businessDateOf(entry_.createdAt) == businessDateOf(clock_());
}

// Finds a row by its visible label. Optional rows such as the note are left out when empty, so an
// empty result can mean that there is no such row.
QString MoneyEntryDetail::rowValue(const QString &label) const
{
    for (const auto &[name, value] : rows_) {
        if (name == label)
            return value->text();
    }
    return {};
}

void MoneyEntryDetail::reload()
{
    // Copied so that the task on the worker needs neither the dialog nor entry_.
    const qint64 id = entry_.id;
    // Before the first success there is nothing to show, so the error takes the body. After that
    // the earlier content stays up. The failure is rethrown in both cases, so it is not swallowed
    // here.
    auto failed = [this](std::exception_ptr failure) {
        if (!loaded_)
            body_->showError(errorTextOf(failure));
        std::rethrow_exception(failure);
    };
    // The rows are read on the database worker; the pictures, which may be large or hostile,
    // are decoded in the background, so the sales screens sharing the worker never wait on them.
    jobs_.db(
        this,
        [store = store_, id] {
            Snapshot snapshot;
            snapshot.entry = store->getEntry(id);
            snapshot.attachments = store->attachments(id);
            snapshot.categories = store->categories(std::nullopt, true);
            return snapshot;
        },
        [this, failed](Snapshot snapshot) {
            // Starts from the callback of the database read, so decoding begins once the rows are
            // there. The task is mutable because it adds the images to its own captured snapshot.
            jobs_.background(
                this,
                [snapshot = std::move(snapshot)]() mutable {
                    for (const MoneyAttachment &a : snapshot.attachments)
                        snapshot.images.append(storedEvidenceImage(a.dataBase64));
                    return snapshot;
                },
                [this](const Snapshot &decoded) { showSnapshot(decoded); }, failed);
        },
        failed);
}

void MoneyEntryDetail::showSnapshot(const Snapshot &snapshot)
{
    // The members are set before the content is built: buildContent and isEditable read them and
    // would otherwise show the previous state.
    entry_ = snapshot.entry;
    attachments_ = snapshot.attachments;
    images_ = snapshot.images;
    // Picks up a category renamed since the dialog was opened. If the id is not in the list, the
    // name known so far is kept.
    for (const MoneyCategory &c : snapshot.categories) {
        if (c.id == entry_.categoryId)
            category_ = c.name;
    }
    loaded_ = true;
    body_->showContent(buildContent(snapshot.images));
    // The note can be changed just on the day of creation, whereas voiding stays possible later,
    // until it has been done once.
    editNote_->setVisible(isEditable());
    void_->setVisible(!entry_.voidedAt);
}

QWidget *MoneyEntryDetail::buildContent(const QList<QImage> &images)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // These refer to widgets of the previous content, which is about to be replaced, so they are
    // emptied before new ones are recorded.
    rows_.clear();
    thumbnails_.clear();
    addImage_ = nullptr;

    QGridLayout *grid = nullptr;
    int gridRows = 0;
    // Starts a new grid at the end of the column and makes it the target of addRow, which shares
    // these variables by reference. It must run before the first addRow, since grid starts as
    // null. The second call puts the void details below their divider.
    auto startGrid = [&] {
        grid = new QGridLayout;
        gridRows = 0;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        grid->setColumnMinimumWidth(0, kLabelWidth);
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
    };
    auto addRow = [&](const QString &label, const QString &value) {
        auto *name = wrappedLabel(label, TextRole::caption);
        // The fixed width keeps the values of the two separate grids lined up with each other.
        name->setFixedWidth(kLabelWidth);
        auto *shown = wrappedLabel(value, TextRole::bodyMedium);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int row = gridRows++;
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(shown, row, 1);
        rows_.append({label, shown});
    };

    startGrid();
    addRow(QStringLiteral("Số tiền"), entryAmountText(entry_.kind, entry_.amountVnd));
    addRow(QStringLiteral("Danh mục"), category_);
    addRow(QStringLiteral("Nguồn tiền"), moneySourceLabel(entry_.source));
    addRow(QStringLiteral("Ngày"), dmy(QDate::fromString(entry_.businessDate, Qt::ISODate)));
    if (entry_.counterparty && !entry_.counterparty->isEmpty())
        addRow(QStringLiteral("Đối tượng"), *entry_.counterparty);
    if (entry_.note && !entry_.note->isEmpty())
        addRow(QStringLiteral("Ghi chú"), *entry_.note);
    addRow(QStringLiteral("Người lập"), whoAndWhen(entry_.createdByName, entry_.createdAt));
    // Both rows appear just for a voided voucher; a missing reason leaves its value empty.
    if (entry_.voidedAt) {
        column->addWidget(dividerLine());
        startGrid();
        addRow(QStringLiteral("ĐÃ HỦY"), whoAndWhen(entry_.voidedByName, *entry_.voidedAt));
        addRow(QStringLiteral("Lý do hủy"), entry_.voidReason.value_or(QString()));
    }

    column->addWidget(dividerLine());
    auto *caption = wrappedLabel(
        QStringLiteral("Ảnh chứng từ (%1/%2)").arg(attachments_.size()).arg(3), TextRole::titleMedium);
    column->addWidget(caption);
    if (attachments_.isEmpty())
        column->addWidget(wrappedLabel(QStringLiteral("Chưa có ảnh."), TextRole::bodyMedium));

    // Read once, so the remove buttons and the add button follow the same answer even if the
    // business day changes meanwhile.
    const bool editable = isEditable();
    auto *imagesRow = new QWidget;
    auto *flow = new FlowLayout(imagesRow, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < attachments_.size(); ++i) {
        const MoneyAttachment attachment = attachments_.at(i);
        // value() gives a null image for an index out of range, which the thumbnail shows as its
        // placeholder.
        auto *thumb = new EvidenceThumbnail(images.value(i), kThumbnailSide, editable);
        // Enlarging looks the picture up by position when clicked, in the images loaded with this
        // content. Removing captures the attachment's id instead, because the store knows
        // attachments by id and not by position.
        connect(thumb, &EvidenceThumbnail::clicked, this, [this, i] { zoom(images_.value(i)); });
        connect(thumb, &EvidenceThumbnail::removeRequested, this,
            [this, id = attachment.id] { removeImage(id); });
        thumbnails_.append(thumb);
        flow->addWidget(thumb);
    }
    // At the limit the button is not made at all and addImage_ stays null, so code using it has to
    // check. It comes after the loop so that it stands behind the last picture.
    if (editable && attachments_.size() < MoneyRepository::maxAttachmentsPerEntry) {
        addImage_ = new QPushButton(QStringLiteral("Thêm ảnh"));
        addImage_->setIcon(moneyIcon(MoneyIcon::addPhoto, QColor(scheme::primary)));
        addImage_->setAutoDefault(false);
        setButtonVariant(addImage_, ButtonVariant::outlined);
        connect(addImage_, &QPushButton::clicked, this, &MoneyEntryDetail::addImage);
        flow->addWidget(addImage_);
    }
    column->addWidget(imagesRow);
    column->addWidget(wrappedLabel(evidencePrivacyText(), TextRole::bodySmall));
    return content;
}

void MoneyEntryDetail::editNote()
{
    // The prompt starts with the present note, or empty text when there is none. The dialog is
    // read again just when promptText returns true; otherwise nothing is redrawn.
    if (promptText(this, QStringLiteral("Ghi chú"), QStringLiteral("Sửa ghi chú"),
            entry_.note.value_or(QString()),
            jobs_, [store = store_, id = entry_.id](const QString &note) { store->updateEntry(id, note); }))
        reload();
}

void MoneyEntryDetail::voidEntry()
{
    // The reason starts empty. After a successful void the reload brings the void rows, hides both
    // action buttons and drops the picture controls, as isEditable() is then false.
    if (promptText(this, QStringLiteral("Lý do hủy (bắt buộc)"),
            QStringLiteral("Hủy phiếu #") + QString::number(entry_.id), QString(),
            jobs_, [store = store_, id = entry_.id](const QString &reason) { store->voidEntry(id, reason); }))
        reload();
}

void MoneyEntryDetail::addImage()
{
    std::optional<QString> path;
    // The picker runs directly in this slot and not in a job, so a failure is caught and reported
    // here; an exception must not pass through Qt's event loop.
    try {
        path = fileDialogs().pickFile(this, evidenceExtensions(), evidenceTypeLabel());
    } catch (...) {
        guarded_detail::reportFailure(this, std::current_exception());
        return;
    }
    if (!path)
        return;
    // Three steps run in turn, each started by the success of the one before: the file is
    // normalized in the background, the resulting bytes are stored on the database worker, and the
    // dialog is reloaded. A failure therefore ends the chain, and an unreadable file never reaches
    // the store.
    jobs_.background(
        this, [path = *path] { return normalizeEvidenceImageFile(path); },
        [this](const QByteArray &png) {
            jobs_.db(
                this,
                [store = store_, id = entry_.id, png] { return store->addAttachment(id, png); },
                [this](qint64) { reload(); });
        });
}

void MoneyEntryDetail::removeImage(qint64 attachmentId)
{
    // Reloading rebuilds the thumbnails, which also renews the positions their click handlers
    // hold, and brings back the add button if the count had been at its limit.
    jobs_.db(this, [store = store_, attachmentId] { store->removeAttachment(attachmentId); },
        [this] { reload(); });
}

void MoneyEntryDetail::zoom(const QImage &image)
{
    // The picture decoded with the voucher: the UI thread never decodes stored bytes.
    ScopedDialog<EvidenceZoomDialog> dialog(image, this);
    // exec() blocks this call until the window closes, while events go on being handled. The click
    // handler passes a copy of the image, so a reload finishing meanwhile does not take it away.
    dialog.exec();
}
