#pragma once

#include "data/db/tables/table_classes.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppServices;
class AsyncBody;
class ListTile;
class QMenu;
class QPushButton;
class QVBoxLayout;
class Router;
class SecuritySection;
class StaffRepository;

// What the "Thao tác" menu of a staff row offers.
enum class StaffAction { rename, role, pin, active };

// "Nhân viên và bảo mật": every staff account, active or not, with its actions, the floating
// "Thêm nhân viên" button and the security settings. The list follows the accounts live.
// Each row action asks first (a cancelled dialog changes nothing), runs on the database lane
// (a refusal shows as a notice and the list stays as it was) and then, whatever the outcome,
// reads the signed-in person again, so a change to one's own name or role applies at once and
// a person who deactivated themselves is signed out.
class StaffPage : public QWidget
{
    Q_OBJECT

public:
    StaffPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    // The row of the account `id`, or null while it is not listed.
    ListTile *rowOf(qint64 id) const;
    // The "Thao tác" menu of the account `id`.
    QMenu *menuOf(qint64 id) const;
    QPushButton *addButton() const { return add_; }
    SecuritySection *security() const { return security_; }
    AsyncBody *listBody() const { return body_; }

    // "Thêm nhân viên": asks for the account and creates it with a temporary PIN.
    void addStaff();
    // One entry of a row's menu.
    void runAction(const StaffUser &user, StaffAction action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void showList();
    ListTile *staffRow(
        const StaffUser &user, std::optional<qint64> signedInId, bool canChangeActive);
    void change(std::function<void(StaffRepository &)> edit);
    void placeAddButton();

    AppServices &services_;
    AsyncBody *body_;
    QVBoxLayout *rows_ = nullptr;
    SecuritySection *security_;
    QPushButton *add_;
    // What the body scrolls: its margin keeps the column clear of the button.
    QWidget *canvas_ = nullptr;
    QList<ListTile *> shownRows_;
};
