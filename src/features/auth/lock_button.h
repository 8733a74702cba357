#pragma once

#include <QToolButton>

class SessionController;

// The padlock of the app bars ("Khóa màn hình"): signs the person out at once, leaving the
// machine on the sign-in screen.
class LockButton : public QToolButton
{
    Q_OBJECT

public:
    explicit LockButton(SessionController &session, QWidget *parent = nullptr);
};
