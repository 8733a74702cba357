#pragma once

#include "data/printer_settings/printer_settings.h"
#include "features/printer_settings/printer_screen_parts.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class AppServices;
class AsyncBody;
class ElidingComboBox;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ToggleSwitch;

// The form of one printer: how it is reached (off, network, the system's printers, and
// Bluetooth only while it is stored so), its address, the system printer, the paper width,
// automatic printing after a payment (cashier only), "Lưu" and "In thử".
//
// It shows a progress indicator until the stored settings are first read, then edits a working
// copy of them; nothing read later replaces the edits. A failed read keeps the indicator. Host
// and port are always taken from their fields, also while hidden; a port that is no number is
// 0. "In thử" saves quietly first and prints only when that save went through.
class PrinterForm : public QWidget
{
    Q_OBJECT

public:
    PrinterForm(AppServices &services, std::shared_ptr<const PrinterScreenParts> parts,
        PrinterRole role, QWidget *parent = nullptr);

    PrinterRole role() const { return role_; }
    bool isLoaded() const { return loaded_; }
    bool isBusy() const { return busy_; }

    // The working copy with the host and port of the fields.
    PrinterSettings current() const;

    QRadioButton *modeButton(PrintMode mode) const;
    QLineEdit *hostEdit() const { return host_; }
    QLineEdit *portEdit() const { return port_; }
    ElidingComboBox *systemPrinterBox() const { return printerBox_; }
    QLabel *systemPrinterHelp() const { return printerHelp_; }
    QAbstractButton *paperButton(int paperMm) const;
    // Null on the kitchen form.
    ToggleSwitch *autoPrintSwitch() const { return autoPrint_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *testButton() const { return test_; }
    AsyncBody *body() const { return body_; }

    // Saves the current settings; `after(saved)` follows on the UI thread. Unless `quiet`, a
    // save shows "Đã lưu cấu hình máy in."; a refusal always shows.
    void save(bool quiet = false, std::function<void(bool saved)> after = {});
    // Saves quietly, then prints the role's test page on the background lane.
    void test();

    // The printers installed on this machine, once they are known (none until then).
    void setSystemPrinters(const QStringList &names);

private:
    QWidget *buildForm();
    QWidget *buildModeChoice();
    QWidget *modeOption(PrintMode mode, const QString &title, const QString &line);
    void readStored();
    void fill(const PrinterSettings &stored);
    void rebuildPrinterBox();
    void setMode(PrintMode mode);
    void showMode();
    void setBusy(bool busy);
    void retext();

    AppServices &services_;
    std::shared_ptr<const PrinterScreenParts> parts_;
    PrinterRole role_;
    PrinterSettings working_ {};
    QStringList installed_;
    bool loaded_ = false;
    bool busy_ = false;
    bool rebuildingBox_ = false;

    AsyncBody *body_;
    QLabel *intro_ = nullptr;
    QButtonGroup *modes_ = nullptr;
    QWidget *bluetoothOption_ = nullptr;
    QWidget *lanRow_ = nullptr;
    QLineEdit *host_ = nullptr;
    QLineEdit *port_ = nullptr;
    QWidget *bluetoothNote_ = nullptr;
    QWidget *systemRow_ = nullptr;
    ElidingComboBox *printerBox_ = nullptr;
    QLabel *printerHelp_ = nullptr;
    QWidget *paperRow_ = nullptr;
    QButtonGroup *paper_ = nullptr;
    ToggleSwitch *autoPrint_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *test_ = nullptr;
    QLabel *footnote_ = nullptr;
};
