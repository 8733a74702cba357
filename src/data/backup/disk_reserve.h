#pragma once

#include <QString>

// The room that a check, preview or copy of a chosen file leaves free on the disk it writes to,
// so that the shop's sales, its log and its checkpoints never meet a full disk because a file is
// being looked at: room for the shop's database file to grow by its whole size (a checkpoint of
// a log as large) with its log, and backup_limits::kRestoreReserveMargin besides. The sizes are
// read at each look, as the shop's file grows meanwhile.
class DiskReserve
{
public:
    // The reserve for the shop's database at `shopFile`; empty where this machine holds no shop
    // file of its own (a LAN client): the margin alone.
    explicit DiskReserve(QString shopFile);

    // The bytes it keeps free now.
    qint64 bytes() const;
    // Whether the disk that holds `folder` has room for `more` bytes with the reserve still
    // free. False when the disk cannot be asked.
    bool leavesRoom(const QString &folder, qint64 more) const;

private:
    QString shopFile_;
};
