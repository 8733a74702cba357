/*
 * Lets a user edit, save and test the settings of one printer role. The constructor builds the
 * widgets, shows the progress indicator and requests the stored settings through a job; fill()
 * then copies them to working_ and the widgets and reveals the form. From there the mode, system
 * printer, paper and automatic printing write straight into working_, while host and port stay in
 * their fields until current() merges them in. save() stores that merged value, and test() chains
 * a save, a print job and a notice, with busy_ keeping both buttons disabled meanwhile.
 */
#include "features/printer_settings/printer_form.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/repositories/settings_repository.h"
#include "features/printer_settings/eliding_combo_box.h"
#include "features/printer_settings/toggle_switch.h"
#include "features/settings/admin_jobs.h"
#include "printing/print_service.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/captioned_field.h"
#include "ui/notice_host.h"
#include "ui/page_scaffold.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString askEachTimeText()
{
    return QStringLiteral("Hỏi mỗi lần in (hộp thoại in)");
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    setTextRole(label, TextRole::titleMedium);
    return label;
}

} // namespace

PrinterForm::PrinterForm(AppServices &services, std::shared_ptr<const PrinterScreenParts> parts,
    PrinterRole role, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , parts_(std::move(parts))
    , role_(role)
    , body_(new AsyncBody)
{
    setObjectName(role == PrinterRole::cashier ? QStringLiteral("cashierPrinterForm")
                                               : QStringLiteral("kitchenPrinterForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_);
    // The form belongs to the body from the start and shows once the settings are read.
    body_->showContent(buildForm());
    body_->showLoading();
    // Fills intro_ and footnote_, which buildForm() creates empty, so it has to run after it.
    retext();
    connect(&services_, &AppServices::labelsChanged, this, &PrinterForm::retext);
    readStored();
}

// Builds the rows of all modes at once; showMode() later picks the visible ones, so switching
// modes keeps what was typed in a hidden row.
QWidget *PrinterForm::buildForm()
{
    QVBoxLayout *column = nullptr;
    QWidget *form = centredColumn(640, 24, &column);
    column->setSpacing(12);

    intro_ = wrappedLabel(QString(), TextRole::bodyMedium);
    column->addWidget(intro_);
    column->addWidget(heading(QStringLiteral("Cách in")));
    column->addWidget(buildModeChoice());

    host_ = new QLineEdit;
    host_->setPlaceholderText(QStringLiteral("192.168.1.50"));
    port_ = new QLineEdit;
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    lanRow_ = new QWidget;
    auto *lan = new QHBoxLayout(lanRow_);
    lan->setContentsMargins(0, 0, 0, 0);
    lan->setSpacing(12);
    lan->addWidget(captionedField(QStringLiteral("Địa chỉ IP / tên máy in"), host_), 3);
    lan->addWidget(captionedField(QStringLiteral("Cổng"), port_), 1);
    column->addWidget(lanRow_);
    for (QLineEdit *edit : {host_, port_})
        connect(edit, &QLineEdit::returnPressed, this, [this] { save(); });

    bluetoothNote_ = wrappedLabel(
        QStringLiteral("Thiết bị này không hỗ trợ in Bluetooth. Chọn cách in khác."),
        TextRole::error);
    column->addWidget(bluetoothNote_);

    printerBox_ = new ElidingComboBox;
    printerBox_->setObjectName(QStringLiteral("systemPrinterBox"));
    printerHelp_ = wrappedLabel(QString(), TextRole::bodySmall);
    systemRow_ = new QWidget;
    auto *system = new QVBoxLayout(systemRow_);
    system->setContentsMargins(0, 0, 0, 0);
    system->setSpacing(4);
    system->addWidget(captionedField(QStringLiteral("Máy in của máy này"), printerBox_));
    system->addWidget(printerHelp_);
    column->addWidget(systemRow_);
    // The guard skips the changes rebuildPrinterBox() makes itself, and index -1, which means no
    // entry. The rebuild is queued because it clears the box, which is still emitting this signal
    // here.
    connect(printerBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (rebuildingBox_ || index < 0)
            return;
        working_.windowsPrinter = printerBox_->itemData(index).toString();
        // A saved printer that is no longer installed stays listed only while it is chosen.
        QMetaObject::invokeMethod(this, &PrinterForm::rebuildPrinterBox, Qt::QueuedConnection);
    });

    paperRow_ = new QWidget;
    auto *paperColumn = new QVBoxLayout(paperRow_);
    paperColumn->setContentsMargins(0, 0, 0, 0);
    paperColumn->setSpacing(8);
    paperColumn->addWidget(heading(QStringLiteral("Khổ giấy")));
    paper_ = new QButtonGroup(this);
    paper_->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(8);
    for (int mm : {58, 80}) {
        auto *button = new QPushButton(QString::number(mm) + QStringLiteral(" mm"));
        button->setCheckable(true);
        setButtonVariant(button, ButtonVariant::chip);
        button->setMinimumWidth(96);
        // The width in millimetres is the button's id, so idClicked delivers it ready for working_
        // and paperButton(80) finds the button directly.
        paper_->addButton(button, mm);
        segments->addWidget(button);
    }
    segments->addStretch(1);
    paperColumn->addLayout(segments);
    // idClicked follows clicks, not setChecked(), so fill() can check a button without coming
    // through here.
    connect(paper_, &QButtonGroup::idClicked, this, [this](int mm) { working_.paperMm = mm; });
    // On the kitchen form autoPrint_ stays null and working_.autoPrint keeps the value that was
    // read, which a save writes back unchanged.
    if (role_ == PrinterRole::cashier) {
        autoPrint_ = new ToggleSwitch(QStringLiteral("Tự in phiếu sau khi thanh toán"));
        paperColumn->addWidget(autoPrint_);
        connect(autoPrint_, &ToggleSwitch::toggled, this, [this](bool on) {
            working_.autoPrint = on;
        });
    }
    column->addWidget(paperRow_);

    save_ = new QPushButton(QStringLiteral("Lưu"));
    setButtonVariant(save_, ButtonVariant::filled);
    test_ = new QPushButton(appIcon(AppIcon::printer, QColor(scheme::primary), 20),
        QStringLiteral("In thử"));
    setButtonVariant(test_, ButtonVariant::outlined);
    // The lambda lets save() use its default arguments; it takes more parameters than clicked
    // sends, so it cannot be connected directly as test() is.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(test_, &QPushButton::clicked, this, &PrinterForm::test);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(save_);
    actions->addWidget(test_);
    actions->addStretch(1);
    column->addSpacing(4);
    column->addLayout(actions);

    footnote_ = wrappedLabel(QString(), TextRole::bodySmall);
    column->addSpacing(8);
    column->addWidget(footnote_);
    column->addStretch(1);
    return form;
}

QWidget *PrinterForm::buildModeChoice()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The group must exist before the first modeOption() call, which adds to it. It also makes the
    // choices exclusive: each radio button has its own parent widget, and Qt's automatic
    // exclusivity works only among siblings.
    modes_ = new QButtonGroup(this);
    modes_->setExclusive(true);
    layout->addWidget(modeOption(PrintMode::off, QStringLiteral("Không in"), QString()));
    layout->addWidget(modeOption(PrintMode::lan, QStringLiteral("Máy in nhiệt qua mạng (LAN / Wi-Fi)"),
        QStringLiteral("Gửi lệnh ESC/POS trực tiếp tới địa chỉ IP của máy in, thường cổng 9100.")));
    // Kept in a member so that showMode() can hide this choice together with its note.
    bluetoothOption_ = modeOption(PrintMode::bluetooth,
        QStringLiteral("Máy in nhiệt Bluetooth (đã ghép đôi)"),
        QStringLiteral("Ghép đôi máy in trong cài đặt Bluetooth của máy trước, rồi chọn máy in "
                       "ở đây."));
    layout->addWidget(bluetoothOption_);
    layout->addWidget(modeOption(PrintMode::windows,
        QStringLiteral("Máy in đã cài trên máy này (hộp thoại in)"),
        QStringLiteral("Dùng cho máy in đã cài driver/dịch vụ in. Chọn máy in trong hộp thoại in "
                       "mỗi lần in.")));
    // The id is the PrintMode value given in modeOption(). Since setChecked() does not emit
    // idClicked, showMode() can check a button without calling setMode() again.
    connect(modes_, &QButtonGroup::idClicked, this,
        [this](int id) { setMode(static_cast<PrintMode>(id)); });
    return box;
}

QWidget *PrinterForm::modeOption(PrintMode mode, const QString &title, const QString &line)
{
    auto *option = new QWidget;
    auto *layout = new QVBoxLayout(option);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *radio = new QRadioButton(title);
    radio->setMinimumHeight(36);
    modes_->addButton(radio, static_cast<int>(mode));
    layout->addWidget(radio);
    if (!line.isEmpty()) {
        QLabel *note = wrappedLabel(line, TextRole::bodySmall);
        note->setContentsMargins(28, 0, 0, 4);
        layout->addWidget(note);
    }
    return option;
}

// Null when no button carries the mode's id; the cast passes that null on.
QRadioButton *PrinterForm::modeButton(PrintMode mode) const
{
    return qobject_cast<QRadioButton *>(modes_->button(static_cast<int>(mode)));
}

// Null for a width other than 58 or 80, the two ids given in buildForm().
QAbstractButton *PrinterForm::paperButton(int paperMm) const
{
    return paper_->button(paperMm);
}

// Composes the texts from the labels of the moment, so it runs again on labelsChanged. The
// cashier's texts use no labels and come out the same each time.
void PrinterForm::retext()
{
    const LabelSet labels = services_.labels();
    const QString localOnly = QStringLiteral(
        "Chỉ nhập địa chỉ máy in trong mạng nội bộ của quán. In qua cáp USB (không qua driver "
        "của máy này) chưa được hỗ trợ.");
    if (role_ == PrinterRole::kitchen) {
        intro_->setText(QStringLiteral("In ") + labels.of(LabelKey::ticket).toUpper()
            + QStringLiteral(" cho ") + labels.kitchenWho() + QStringLiteral(": tên ")
            + labels.lc(LabelKey::product) + QStringLiteral(", số lượng, ") + labels.optionLc()
            + QStringLiteral(" và ghi chú, không có giá."));
        footnote_->setText(QStringLiteral("Nút \"") + labels.kitchenTicket()
            + QStringLiteral("\" ở màn hình Bán hàng gửi tới máy này. ") + localOnly);
    } else {
        intro_->setText(QStringLiteral("In phiếu tạm tính và phiếu tính tiền cho khách."));
        footnote_->setText(
            QStringLiteral("Dòng cuối phiếu sửa ở Cài đặt → Mẫu phiếu in. ") + localOnly);
    }
}

void PrinterForm::readStored()
{
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    // Without a repository fill() is never reached: the progress indicator stays, and loaded_
    // remains false, which stops save() and test().
    if (!settings)
        return;
    // The job gets its own copy of the role and of the shared pointer, so it reads nothing from
    // the form while it runs.
    const PrinterRole role = role_;
    // A failed read leaves the progress indicator: there is nothing sound to edit.
    services_.jobs().db(
        this, [settings, role] { return settings->printerSettings(role); },
        [this](const PrinterSettings &stored) { fill(stored); }, [](std::exception_ptr) { });
}

void PrinterForm::fill(const PrinterSettings &stored)
{
    if (loaded_)
        return;
    working_ = stored;
    host_->setText(stored.host);
    port_->setText(QString::number(stored.port));
    // Maps any stored width to one of the two buttons: 72 is below 80 and checks 58, while 80 or
    // more checks 80.
    if (QAbstractButton *button = paper_->button(stored.paperMm < 80 ? 58 : 80))
        button->setChecked(true);
    // Checking the button does not change working_, so the mapped width is set here too; otherwise
    // a stored 72 would be saved again while the form shows 58.
    working_.paperMm = stored.paperMm < 80 ? 58 : 80;
    if (autoPrint_)
        autoPrint_->setChecked(stored.autoPrint);
    loaded_ = true;
    showMode();
    // The installed names may arrive before or after this read. Both events rebuild the box, so
    // either order ends with the same entries and choice.
    rebuildPrinterBox();
    // The body already holds the form, so its own content is handed back to replace the progress
    // indicator.
    body_->showContent(body_->content());
}

void PrinterForm::setSystemPrinters(const QStringList &names)
{
    installed_ = names;
    installed_.removeDuplicates();
    // An empty name is the data of the ask-each-time entry, so a printer listed with one could not
    // be told from it.
    installed_.removeAll(QString());
    rebuildPrinterBox();
}

// Lists the ask-each-time entry, the installed printers and, if it is missing among them, the
// chosen one. With A and B installed and C chosen, C is added at index 3 and selected; once A is
// picked, the queued rebuild drops C.
void PrinterForm::rebuildPrinterBox()
{
    const QString chosen = working_.windowsPrinter;
    // clear(), the first addItem() and setCurrentIndex() can all emit currentIndexChanged. Without
    // the flag the handler would overwrite the chosen printer with the empty name of entry 0 and
    // queue another rebuild each time, without end.
    rebuildingBox_ = true;
    printerBox_->clear();
    printerBox_->addItem(askEachTimeText(), QString());
    for (const QString &name : std::as_const(installed_))
        printerBox_->addItem(name, name);
    if (!chosen.isEmpty() && !installed_.contains(chosen))
        printerBox_->addItem(chosen, chosen);
    // The tooltip carries the full name, which the box may show cut.
    for (int i = 0; i < printerBox_->count(); ++i)
        printerBox_->setItemData(i, printerBox_->itemText(i), Qt::ToolTipRole);
    // findData() gives -1 when nothing matches, and qMax turns that into entry 0, ask each time.
    printerBox_->setCurrentIndex(qMax(0, printerBox_->findData(chosen)));
    rebuildingBox_ = false;
    printerHelp_->setText(installed_.isEmpty()
            ? QStringLiteral("Chưa đọc được danh sách máy in. Cài driver máy in rồi mở lại trang "
                             "này.")
            : QStringLiteral("Chọn sẵn máy in để in thẳng, không hiện hộp thoại."));
}

void PrinterForm::setMode(PrintMode mode)
{
    working_.mode = mode;
    showMode();
}

// Brings the radio buttons, rows and action buttons in line with working_.mode, which must be set
// beforehand. For lan, the address and paper rows show; for off, no row shows and "In thử" is
// disabled.
void PrinterForm::showMode()
{
    const PrintMode mode = working_.mode;
    if (QAbstractButton *button = modes_->button(static_cast<int>(mode)))
        button->setChecked(true);
    // Bluetooth cannot print here: a printer stored so can be moved away, never to it.
    bluetoothOption_->setVisible(mode == PrintMode::bluetooth);
    lanRow_->setVisible(mode == PrintMode::lan);
    bluetoothNote_->setVisible(mode == PrintMode::bluetooth);
    systemRow_->setVisible(mode == PrintMode::windows);
    paperRow_->setVisible(mode != PrintMode::off);
    // Whether test_ is enabled depends on the mode as well as on busy_, so the unchanged busy
    // state is applied again.
    setBusy(busy_);
}

void PrinterForm::setBusy(bool busy)
{
    busy_ = busy;
    save_->setEnabled(!busy);
    test_->setEnabled(!busy && working_.mode != PrintMode::off);
}

PrinterSettings PrinterForm::current() const
{
    PrinterSettings settings = working_;
    settings.host = host_->text().trimmed();
    bool isNumber = false;
    // Spaces around the number are accepted: " 9100 " gives 9100, while a blank field or "91a"
    // gives 0.
    const int port = port_->text().trimmed().toInt(&isNumber);
    settings.port = isNumber ? port : 0;
    return settings;
}

void PrinterForm::save(bool quiet, std::function<void(bool saved)> after)
{
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    // `after` is told false even though nothing was attempted, so that a waiting caller such as
    // test() can leave its busy state.
    if (!settings || !loaded_) {
        if (after)
            after(false);
        return;
    }
    // Taken once, before the job starts: edits made while it runs are not part of this save.
    const PrinterSettings value = current();
    const PrinterRole role = role_;
    runGuardedThen(
        services_.jobs(), this,
        [settings, value, role] { settings->savePrinterSettings(value, role); },
        [this, quiet, after](bool saved) {
            if (saved) {
                // The callback is optional and also runs for quiet saves, since the stored
                // settings have changed either way.
                if (parts_->printerSettingsSaved)
                    parts_->printerSettingsSaved();
                if (!quiet)
                    showNotice(this, QStringLiteral("Đã lưu cấu hình máy in."));
            }
            // Runs last, so printerSettingsSaved has been called before test() goes on to print.
            if (after)
                after(saved);
        });
}

void PrinterForm::test()
{
    // The disabled button already prevents most of this, but test() is public and can be called
    // directly.
    if (busy_ || !loaded_ || working_.mode == PrintMode::off)
        return;
    // Set before the save and held until the print job ends. Each way out below has to clear it,
    // or both buttons would stay disabled.
    setBusy(true);
    save(true, [this](bool saved) {
        // A refused save was shown; printing with the settings stored before would test
        // something other than what is on screen.
        if (!saved) {
            setBusy(false);
            return;
        }
        // Fetched only after the save succeeded. The job holds the shared pointer, which keeps the
        // printer alive while it prints.
        const std::shared_ptr<ReceiptPrinter> printer = reachStore(this, parts_->printService);
        if (!printer) {
            setBusy(false);
            return;
        }
        const PrinterRole role = role_;
        services_.jobs().background(
            this, [printer, role] { return printer->printTest(role); },
            [this](PrintOutcome outcome) {
                setBusy(false);
                showNotice(this,
                    outcome == PrintOutcome::printed ? QStringLiteral("Đã gửi phiếu in thử.")
                                                     : PrintService::cancelledNotice());
            },
            [this](std::exception_ptr failure) {
                // Has to come before the rethrow, as nothing after that line runs.
                setBusy(false);
                std::rethrow_exception(failure); // shown as a notice
            });
    });
}
