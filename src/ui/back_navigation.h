#pragma once

// The way back from a screen, handed to its page scaffold: the scaffold shows its back arrow
// while there is a screen to return to, and the arrow returns there. The page scaffold knows
// no router; whoever owns the screens hands this in.
class BackNavigation
{
public:
    virtual bool canGoBack() const = 0;
    virtual void back() = 0;

protected:
    ~BackNavigation() = default;
};

// A screen that may hold input a person has not saved. Every way out of it (its back arrow, the
// Escape key, the window's close) asks it first and leaves it only when it answers yes; it may
// ask the person whether to throw the input away, a question that opens on staying.
class LeaveGuard
{
public:
    virtual bool mayLeave() = 0;

protected:
    ~LeaveGuard() = default;
};
