#pragma once

#include "domain/clock.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class AppDatabase;
class DeviceStore;

// The one database of this run and its opening: loading, ready or failed. Opening never
// touches the UI thread: the folder and the one-time legacy copy are prepared on a one-shot
// background thread, and the sample menu and the audit purge run as the database's own jobs.
//
// A machine whose device store names it a LAN client opens no local file: its database is
// the one of its connection to the host, which the LAN client source hands over (and owns;
// it is never closed from here).
//
// reopen() drops the database (closing a local one after its posted jobs end) and opens it
// again from the start; the same happens when the LAN role changes. Holders of the old
// database keep a closed object whose statements throw; nobody receives it again.
class DatabaseConnection : public QObject
{
    Q_OBJECT

public:
    enum class State { loading, ready, failed };

    // `folder`: where the local file lives (the application-support folder in the program).
    DatabaseConnection(QString folder, std::shared_ptr<DeviceStore> deviceStore, Clock clock,
        QObject *parent = nullptr);
    ~DatabaseConnection() override;

    // Starts the first opening; later calls do what reopen() does.
    void open();
    // Drops what is open or being opened and opens again.
    void reopen();

    State state() const { return state_; }
    // The open database while ready, else null.
    const std::shared_ptr<AppDatabase> &database() const { return database_; }
    // The failure of the last opening, while failed.
    std::exception_ptr error() const { return error_; }
    // The failure as a person reads it.
    QString errorText() const;

    // True when the device store says this machine is a LAN client.
    bool isLanClient() const;

    // Where a LAN client's database comes from: called with a context and a callback that
    // receives the database of the live connection to the host, or the failure.
    using LanClientSource = std::function<void(QObject *context,
        std::function<void(std::shared_ptr<AppDatabase>, std::exception_ptr)> ready)>;
    void setLanClientSource(LanClientSource source) { lanClientSource_ = std::move(source); }

signals:
    // The state changed; on ready the database is there, on loading it is gone.
    void stateChanged();

private:
    void startOpening();
    void prepared(quint64 generation, std::shared_ptr<AppDatabase> db, std::exception_ptr error);
    void finish(quint64 generation, std::exception_ptr error);
    void setState(State state);

    QString folder_;
    std::shared_ptr<DeviceStore> deviceStore_;
    Clock clock_;
    State state_ = State::loading;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<AppDatabase> opening_; // between file preparation and the end of its jobs
    std::exception_ptr error_;
    quint64 generation_ = 0; // results of an abandoned opening are recognised and closed
    LanClientSource lanClientSource_;
    bool remote_ = false; // the database is a LAN connection's, which closes it itself
};
