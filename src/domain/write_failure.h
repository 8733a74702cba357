#pragma once

#include <QString>

// The sentences a person reads when the machine, not the person, stopped a file or the
// database from being written. One wording for every place that meets a full disk.

// "Ổ đĩa đã đầy. Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại."
QString diskFullAdvice();
// What to do after a read or write error of the drive itself.
QString diskFailureAdvice();

// "<what> <path>. <why>": `systemReason` is the reason the system gave for the failed open,
// write or flush (as Qt's file classes report it, in English); it is turned into Vietnamese
// (a full disk, a file larger than the drive takes, no right to write, a read-only, failing
// or missing drive). A reason not known here, or none, gives the general advice to check the right to
// write and the free room, with the system's own words after it when there are some.
QString writeFailureText(const QString &what, const QString &path, const QString &systemReason = {});

// Whether the reason the system (or a library passing it on) gave for a failed write is a
// full disk or a used-up quota, wherever in its words it says so.
bool isDiskFullReason(const QString &systemReason);
