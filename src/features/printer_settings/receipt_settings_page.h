#pragma once

#include "features/printer_settings/printer_screen_parts.h"
#include "ui/back_navigation.h"
#include "ui/stored_values.h"

#include <QByteArray>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class LimitedTextField;
class QLabel;
class QPushButton;
class ReceiptPreview;
class Router;

// "Mẫu phiếu in": the receipt's Wi-Fi line, thanks line, transfer QR picture with its caption
// and notice line, and below them a preview of the sample receipt built from what is saved.
//
// The fields are filled once from the stored extras (a failed read keeps the progress
// indicator). A picked picture is normalised off the UI thread and kept on screen only;
// nothing is stored before "Lưu", which sends the texts exactly as typed (the store cleans
// them) and leaves them so on screen, then rebuilds the preview. Leaving with texts or a
// picture changed and not saved asks first, whichever way the screen is left.
class ReceiptSettingsPage : public QWidget, public LeaveGuard
{
    Q_OBJECT

public:
    enum class Field { wifiName, wifiPassword, thanks, qrCaption, notice };
    static constexpr int fieldCount = 5;

    ReceiptSettingsPage(AppServices &services, Router &router, PrinterScreenParts parts,
        QWidget *parent = nullptr);

    LimitedTextField *field(Field field) const { return fields_.at(size_t(field)); }
    QPushButton *pickQrButton() const { return pickQr_; }
    QPushButton *clearQrButton() const { return clearQr_; }
    QLabel *qrBox() const { return qrBox_; }
    QPushButton *saveButton() const { return save_; }
    ReceiptPreview *preview() const { return preview_; }
    AsyncBody *body() const { return body_; }
    bool isLoaded() const { return loaded_; }
    bool isSaving() const { return saving_; }
    bool isPicking() const { return picking_; }
    const std::optional<QByteArray> &editedQr() const { return qr_; }

    // Asks for a picture and, once normalised, shows it as the edited one.
    void pickQr();
    void clearQr();
    void save();
    // Builds the preview again from what is stored now.
    void reloadPreview();

    // Whether the texts or the picture differ from the stored ones (a save under way counts as
    // stored).
    bool hasUnsavedChanges() const { return stored_.differ(); }
    // True without unsaved changes; otherwise asks whether to throw them away.
    bool mayLeave() override;

private:
    QWidget *buildForm();
    void readStored();
    void setQr(const std::optional<QByteArray> &png);
    void setSaving(bool saving);

    AppServices &services_;
    PrinterScreenParts parts_;
    AsyncBody *body_;
    std::array<LimitedTextField *, fieldCount> fields_ {};
    QLabel *qrBox_ = nullptr;
    QPushButton *pickQr_ = nullptr;
    QPushButton *clearQr_ = nullptr;
    QPushButton *save_ = nullptr;
    ReceiptPreview *preview_ = nullptr;
    std::optional<QByteArray> qr_;
    StoredValues stored_;
    bool loaded_ = false;
    bool saving_ = false;
    bool picking_ = false;
    int previewRound_ = 0;
};
