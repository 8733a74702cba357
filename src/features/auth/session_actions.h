#pragma once

#include <QToolButton>

#include <functional>

class SessionController;

// The account control of the app bars: "name · role" with a menu of "Đổi mã PIN" and
// "Khóa màn hình". Hidden, taking no space, while nobody is signed in.
class SessionActions : public QToolButton
{
    Q_OBJECT

public:
    // `openChangePin` opens the change-PIN screen on top of the current one.
    SessionActions(SessionController &session, std::function<void()> openChangePin,
                   QWidget *parent = nullptr);

private:
    void showPerson();

    SessionController &session_;
};
