#pragma once

#include "domain/audit_actions.h"
#include "domain/date_selection.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AppServices;
class AsyncBody;
class AuditLogModel;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class RangeBar;
class Router;
template<class E> class FilterChips;

// What the audit list is read for: the person (exact name), the group, and the moments from
// the first day's local midnight up to, not including, the midnight after the last day.
struct AuditQuery
{
    std::optional<QString> actor;
    std::optional<AuditCategory> category;
    QDateTime from;
    QDateTime to;

    friend bool operator==(const AuditQuery &, const AuditQuery &) = default;
};

// The query of a filter state. The end is the next day's own start rather than 24 hours
// after the last midnight, so a day that is 23 or 25 hours long is still covered exactly.
AuditQuery auditQueryFor(const DateSelection &range, std::optional<AuditCategory> category,
    std::optional<QString> actor);

// "Nhật ký thao tác": the audit log of a range of days, newest first, filtered by group and
// by person. It only reads. Each change of the filters reads the log once for the new key;
// nothing is kept when the screen closes.
class AuditPage : public QWidget
{
    Q_OBJECT

public:
    AuditPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    const AuditQuery &query() const { return query_; }
    RangeBar *rangeBar() const { return rangeBar_; }
    // The chip of `category`; none = "Tất cả".
    QPushButton *categoryChip(std::optional<AuditCategory> category) const;
    QComboBox *actorChoice() const { return actors_; }
    AuditLogModel *model() const { return model_; }
    AsyncBody *listBody() const { return body_; }
    // The centred text of an empty range, shown instead of the list.
    QLabel *emptyLabel() const { return empty_; }
    // True once the rows of the current query are shown (or its failure).
    bool isSettled() const;

    void setRange(const DateSelection &range);
    void setCategory(std::optional<AuditCategory> category);
    // None = everyone.
    void setActor(const std::optional<QString> &actor);

private:
    QWidget *buildFilters();
    QWidget *buildList();
    void loadActors();
    void showActors(const QStringList &names);
    void requery();

    AppServices &services_;
    DateSelection range_;
    std::optional<AuditCategory> category_;
    std::optional<QString> actor_;
    AuditQuery query_;
    quint64 generation_ = 0;
    quint64 shownGeneration_ = 0;

    RangeBar *rangeBar_ = nullptr;
    FilterChips<AuditCategory> *chips_ = nullptr;
    QComboBox *actors_ = nullptr;
    AsyncBody *body_ = nullptr;
    AuditLogModel *model_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *empty_ = nullptr;
};
