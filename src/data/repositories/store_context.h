#pragma once

#include "data/repositories/audit_record.h"
#include "data/repositories/checked_starter.h"
#include "data/repositories/labels_getter.h"
#include "domain/audit_actions.h"
#include "domain/actor.h"
#include "domain/clock.h"
#include "domain/permission.h"

#include <QDateTime>
#include <QString>

#include <optional>

class AppDatabase;

// What every store is built with: the database, the clock, who is signed in, the audit log
// and the shop's words. Copying is cheap; every copy reads the same sources.
//
// A context made with the constructor acts for people: each guarded call reads the person
// signed in at that moment, and with nobody signed in (or no actor function at all) every
// permission check refuses. The one context that checks nothing and writes no audit rows is
// `internal`, for work the program does on its own behalf: the stock steps inside a payment
// or a void, export and print reads, automatic backups.
class StoreContext
{
public:
    StoreContext(AppDatabase &db, Clock clock, ActorFn actorOf, LabelsFn labels = {});

    // The unchecked context. Only for a store the program itself drives.
    static StoreContext internal(AppDatabase &db, Clock clock = systemClock, LabelsFn labels = {});

    AppDatabase &db() const { return *db_; }
    const Clock &clock() const { return clock_; }
    QDateTime now() const { return clock_(); }
    const LabelsFn &labelsFn() const { return labels_; }
    // The shop's words now; the café words when there is no getter.
    LabelSet labels() const { return labelsOrCafe(labels_); }
    bool isInternal() const { return internal_; }

    // The person signed in now; always none in the internal context.
    std::optional<Actor> actor() const;

    // The check every guarded call runs before it reads or writes anything. Refuses with
    // "Vui lòng đăng nhập." when nobody is signed in and with "Bạn không có quyền thực hiện
    // thao tác này." when their role lacks `permission`. Returns the person to record as the
    // author; none only in the internal context, which passes every check.
    std::optional<Actor> require(Permission permission) const;

    // The same check at the start of an action whose last step comes later, with its proof for
    // that step.
    CheckedStarter requireStarter(Permission permission) const;
    // The person to record as the author of the late step of the action `starter` started:
    // the checked person, whoever is signed in now. Refuses proof that was checked for another
    // right, and proof of nothing, with the sentence require gives the person signed in now
    // (or "Bạn không có quyền thực hiện thao tác này." when they hold the right). None only in
    // the internal context, which passes every check.
    std::optional<Actor> startedBy(const CheckedStarter &starter, Permission permission) const;

    // Writes one audit row inside the caller's transaction, so it commits or rolls back with
    // the change. The internal context writes none.
    void audit(AuditAction action, const AuditRecord &record) const;
    void audit(AuditAction action) const;

    // The same sources, unchecked: for the steps a guarded call runs on the program's behalf.
    StoreContext asInternal() const;

private:
    StoreContext(AppDatabase &db, Clock clock, ActorFn actorOf, LabelsFn labels, bool internal);

    AppDatabase *db_;
    Clock clock_;
    ActorFn actorOf_;
    LabelsFn labels_;
    bool internal_;
};
