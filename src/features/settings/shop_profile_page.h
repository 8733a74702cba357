#pragma once

#include "data/db/tables/table_classes.h"
#include "ui/back_navigation.h"
#include "ui/stored_values.h"

#include <QWidget>

#include <array>

class AppServices;
class AsyncBody;
class LimitedTextField;
class QPushButton;
class Router;

// "Thông tin quán": the shop's name, address and telephone for receipts and the home screen,
// and the household-business particulars the revenue book prints. The fields are filled once,
// from the first shop profile row read; later changes of the row (a save on another machine)
// never overwrite what is on screen. Nothing is saved until "Lưu"; the receipt footer of the
// same row belongs to the receipt settings and is never touched here. Leaving with texts
// changed and not saved asks first, whichever way the screen is left.
class ShopProfilePage : public QWidget, public LeaveGuard
{
    Q_OBJECT

public:
    // The fields, in form order.
    enum class Field { name, address, phone, taxCode, businessLocation, ownerName, ledgerText };
    static constexpr int fieldCount = 7;

    ShopProfilePage(AppServices &services, Router &router, QWidget *parent = nullptr);

    LimitedTextField *field(Field field) const { return fields_.at(size_t(field)); }
    QPushButton *saveButton() const { return save_; }
    bool isFilled() const { return filled_; }
    bool isSaving() const { return saving_; }

    // Runs the form's rules and, when they pass, saves the seven texts as they stand.
    void save();

    // Whether the fields hold texts other than the stored ones (a save under way counts as
    // stored).
    bool hasUnsavedChanges() const;
    // True without unsaved changes; otherwise asks whether to throw them away.
    bool mayLeave() override;

private:
    void follow();
    void fillOnce();
    QWidget *buildForm();
    bool validate();
    void setSaving(bool saving);

    AppServices &services_;
    AsyncBody *body_;
    std::array<LimitedTextField *, fieldCount> fields_ {};
    QPushButton *save_ = nullptr;
    StoredValues stored_;
    bool filled_ = false;
    bool saving_ = false;
};
