/*
 * Lets the user edit the words of a label set, held as a template id plus one text field per key,
 * with a live preview. The constructor creates the fields, places them in the form and starts one
 * read of the stored set; its result passes through apply(), as do a chosen template, the restored
 * defaults and the set read back after a save. Edits go the other way: current() rebuilds a set
 * from templateId_ and the fields, for the preview, the save and the comparison with stored_.
 * Until loaded_ is true, saving is refused and no change counts as unsaved.
 */
#include "features/settings/labels_page.h"

#include "services/router.h"
#include "ui/keyboard_behaviour.h"
#include "ui/jobs.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "data/repositories/settings_repository.h"
#include "domain/label_template.h"
#include "ui/app_icons.h"
#include "features/settings/admin_jobs.h"
#include "features/settings/limited_text_field.h"
#include "ui/async_body.h"
#include "ui/confirm_dialog.h"
#include "ui/notice_host.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace { } // namespace

// Gives exactly three lines, one for each entry of preview_, which showPreview() fills by index:
// with a line fewer, lines.at() would fail there.
QStringList labelPreviewLines(const LabelSet &labels)
{
    const QString dot = QStringLiteral(" · ");
    return {
        labels.menu() + dot + labels.category() + dot + labels.addItem(),
        labels.table() + QStringLiteral(" (vd. ") + labels.tableExample() + QStringLiteral(") · ")
            + labels.kitchenTicket() + QStringLiteral(" → ") + labels.kitchen(),
        labels.option() + QStringLiteral(" (") + labels.optionHint() + QStringLiteral(") · ")
            + labels.ingredient() + dot + labels.recipe(),
    };
}

LabelsPage::LabelsPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , body_(new AsyncBody)
    , templates_(new QComboBox)
    , restore_(new QPushButton(QStringLiteral("Khôi phục mặc định (quán cà phê)")))
    , save_(new QPushButton(QStringLiteral("Lưu tên gọi")))
{
    setObjectName(QStringLiteral("labelsPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Tên gọi theo ngành"), &router);
    scaffold->setBody(body_);

    for (const LabelTemplate &entry : LabelTemplate::all())
        templates_->addItem(entry.name(), entry.id());
    templates_->setAccessibleName(QStringLiteral("Mẫu có sẵn"));
    // activated comes only from the user's choice, so the setCurrentIndex() in apply() does not
    // start chooseTemplate() again.
    connect(templates_, &QComboBox::activated, this, &LabelsPage::chooseTemplate);

    restore_->setIcon(appIcon(AppIcon::restore, QColor(scheme::primary)));
    setButtonVariant(restore_, ButtonVariant::text);
    connect(restore_, &QPushButton::clicked, this, [this] { apply(LabelSet::cafe()); });

    // Each field is stored at its key's numeric value, the index field() reads; all must exist
    // before buildForm() puts them in the column.
    for (LabelKey key : allLabelKeys) {
        auto *field = new LimitedTextField(labelKeyCaption(key), LabelSet::maxWordLength, false);
        connect(field->edit(), &QLineEdit::textChanged, this, &LabelsPage::showPreview);
        // Enter in a word saves them all, as it saves a dialog.
        setEnterAction(field, save_);
        fields_.at(size_t(key)) = field;
    }

    setButtonVariant(save_, ButtonVariant::filled);
    connect(save_, &QPushButton::clicked, this, &LabelsPage::save);

    // The form belongs to the body from the start and shows once the stored set is applied.
    body_->showContent(buildForm());
    body_->showLoading();
    load();
}

void LabelsPage::load()
{
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    if (!settings)
        return;
    readGuarded(
        services_.jobs(), this, [settings] { return settings->labels(); },
        [this](const ReadOutcome<LabelSet> &stored) {
            // Once a set has been applied, a further result must not overwrite words the user may
            // have edited.
            if (loaded_)
                return;
            if (!stored.value) {
                body_->showError(stored.error);
                return;
            }
            stored_ = *stored.value;
            apply(*stored.value);
            loaded_ = true;
            body_->showContent(body_->content());
        });
}

QWidget *LabelsPage::buildForm()
{
    QVBoxLayout *column = nullptr;
    QWidget *form = centredColumn(640, 24, &column);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(
        QStringLiteral(
            "Chỉ đổi chữ hiển thị trên màn hình, phiếu in và báo cáo. Cách tính tiền, kho "
            "và in ấn vẫn như cũ. Chọn mẫu gần ngành của bạn rồi chỉnh từng chữ nếu cần."),
        TextRole::bodyMedium));

    auto *choice = new QVBoxLayout;
    choice->setSpacing(4);
    auto *caption = wrappedLabel(QStringLiteral("Mẫu có sẵn"), TextRole::caption);
    caption->setBuddy(templates_);
    choice->addWidget(caption);
    choice->addWidget(templates_);
    column->addLayout(choice);
    column->addWidget(restore_, 0, Qt::AlignLeft);
    column->addWidget(dividerLine());
    for (LimitedTextField *field : fields_)
        column->addWidget(field);
    column->addWidget(buildPreview());
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(save_);
    column->addLayout(actions);
    column->addStretch(1);
    return form;
}

QWidget *LabelsPage::buildPreview()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("labelsPreview"));
    setSurfaceRole(card, SurfaceRole::raisedCard);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    layout->addWidget(wrappedLabel(QStringLiteral("Xem trước"), TextRole::titleMedium));
    // The reference writes each new label into preview_, so this has to run before the first
    // apply(), whose showPreview() uses those pointers.
    for (QLabel *&line : preview_) {
        line = wrappedLabel({}, TextRole::bodyMedium);
        layout->addWidget(line);
    }
    return card;
}

// Pairs every key with its field's text, unchanged words included, and leaves it to
// LabelSet::fromTemplate() to combine them with the template.
LabelSet LabelsPage::current() const
{
    LabelOverrides words;
    for (LabelKey key : allLabelKeys)
        words.append({key, field(key)->text()});
    return LabelSet::fromTemplate(templateId_, words);
}

void LabelsPage::apply(const LabelSet &labels)
{
    // Set before showPreview() runs, since current() builds the previewed set from this id.
    templateId_ = labels.templateId();
    // findData() gives -1 for an id not in the list, which leaves the drop-down with no choice
    // while templateId_ keeps the id.
    const int index = templates_->findData(templateId_);
    templates_->setCurrentIndex(index);
    // Each setText() that changes a word emits textChanged; the flag holds the preview back until
    // all fields belong to the same set, and then it is built once.
    applying_ = true;
    for (LabelKey key : allLabelKeys)
        field(key)->setText(labels.of(key));
    applying_ = false;
    showPreview();
}

void LabelsPage::chooseTemplate(int index)
{
    apply(LabelSet::fromTemplate(templates_->itemData(index).toString()));
}

QStringList LabelsPage::previewLines() const
{
    QStringList lines;
    for (const QLabel *line : preview_)
        lines << line->text();
    return lines;
}

void LabelsPage::showPreview()
{
    if (applying_)
        return;
    const QStringList lines = labelPreviewLines(current());
    for (size_t i = 0; i < preview_.size(); ++i)
        preview_[i]->setText(lines.at(qsizetype(i)));
}

void LabelsPage::save()
{
    if (saving_ || !loaded_)
        return;
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    if (!settings)
        return;
    // Set before the job is queued, so a second press returns at the check above; both outcomes
    // below reset it.
    setSaving(true);
    // The store cleans the words (trimmed; an emptied field means the template's word): the
    // fields then show what it stored, read back.
    services_.jobs().db(
        this,
        [settings, labels = current()] {
            // Runs on the database worker: the set was copied from the fields on the UI thread
            // beforehand, since a job must not touch widgets.
            settings->saveLabels(labels);
            return settings->labels();
        },
        [this](const LabelSet &stored) {
            setSaving(false);
            stored_ = stored;
            apply(stored);
            services_.reloadLabels();
            showNotice(this, QStringLiteral("Đã lưu tên gọi."));
        },
        [this](std::exception_ptr error) {
            // The fields and stored_ are left as they are, so the edits count as unsaved again and
            // can be saved once more.
            setSaving(false);
            showErrorNotice(this, noticeTextFor(error));
        });
}

bool LabelsPage::hasUnsavedChanges() const
{
    return loaded_ && !saving_ && current() != stored_;
}

bool LabelsPage::mayLeave()
{
    return !hasUnsavedChanges()
        || confirmDiscard(this,
            QStringLiteral("Các tên gọi vừa sửa chưa được lưu. Rời trang và bỏ các thay đổi này?"));
}

void LabelsPage::setSaving(bool saving)
{
    saving_ = saving;
    save_->setEnabled(!saving);
}
