#pragma once

#include "features/auth/staff_access.h"

#include <functional>

class AppServices;
class AutoLockScope;
class QObject;
class QWidget;
class Router;

// The sign-in side wired to the program's service graph and router.

// The staff store of the open data and the program's clock, for the sign-in screens and for
// runWithApproval.
StaffAccess staffAccessOf(AppServices &services);

// Registers "/login", "/change-pin" and "/setup-owner". `becomeLanClient` is the owner setup's
// "Máy này là máy khách…" action; with none, the link says that this is not available yet.
void registerAuthScreens(
    Router &router, AppServices &services, std::function<void()> becomeLanClient = {});

// The screens one by one, each kept up to date with the values it shows.
QWidget *createLoginScreen(AppServices &services);
QWidget *createChangePinScreen(AppServices &services, Router &router);
QWidget *createOwnerSetupScreen(AppServices &services, std::function<void()> becomeLanClient);

// Starts the auto-lock for the whole application: it follows the session and the setting
// auto_lock_minutes (0 while the setting loads, fails or no data is open). Owned by `parent`.
AutoLockScope *installAutoLock(AppServices &services, QObject *parent);
