#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class LabelSet;

// A refusal or failure the user must read. The message is one or more complete Vietnamese
// sentences that a screen shows unchanged; any other exception type is not meant for users.
class AppException : public std::exception
{
public:
    explicit AppException(QString message);

    const QString &message() const { return message_; }
    // The message in UTF-8.
    const char *what() const noexcept override;

private:
    QString message_;
    QByteArray utf8_;
};

// A failure of the LAN link: connecting, pairing, the handshake, or the host refusing or
// dropping this machine.
class LanException : public AppException
{
public:
    using AppException::AppException;
};

// The signed-in role may not do this alone, but a manager or the owner may approve it on
// the spot with their PIN. Where no approval flow catches it, it reads like any refusal.
class ApprovalRequiredException : public AppException
{
public:
    using AppException::AppException;
};

// A kitchen ticket was asked for while nothing is new for the kitchen. The message names
// the shop's own words and points at the "In lại tất cả" button.
class NothingNewForKitchen : public AppException
{
public:
    explicit NothingNewForKitchen(const LabelSet &labels);

private:
    static QString messageFor(const LabelSet &labels);
};

// Whether `failure` holds an exception of type E, or of a type derived from it.
template<class E> bool failureIs(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}
