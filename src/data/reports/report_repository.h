#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"
#include "data/repositories/store_context.h"

#include <QList>
#include <QMap>
#include <QString>

// Paid orders, revenue and voided orders of a range.
struct ReportSummary
{
    qint64 paidCount = 0;
    qint64 revenueVnd = 0;
    qint64 voidedCount = 0;

    // revenue ÷ paid orders, rounded half away from zero; 0 without paid orders.
    qint64 averageVnd() const;

    friend bool operator==(const ReportSummary &, const ReportSummary &) = default;
};

struct DailyRevenue
{
    QString date; // yyyy-MM-dd
    qint64 orderCount = 0;
    qint64 revenueVnd = 0;

    friend bool operator==(const DailyRevenue &, const DailyRevenue &) = default;
};

// A product as printed on the order lines: a renamed product is listed under each name.
struct TopProduct
{
    QString name;
    qint64 qty = 0;
    qint64 revenueVnd = 0;

    friend bool operator==(const TopProduct &, const TopProduct &) = default;
};

// The only reader of the database for reports. Every range is an inclusive pair of
// business dates "yyyy-MM-dd" (from ≤ to) compared as text. Nothing is written and nothing
// is cached: every call reads afresh. Database errors pass on unchanged.
//
// Built on a people context (the screens), every public read first requires viewReports,
// so nobody signed in, or a role without the right, is refused before anything is read.
// Built on the internal context (export reads the program makes itself), nothing is checked.
class ReportRepository
{
public:
    explicit ReportRepository(const StoreContext &ctx);

    // Counts and revenue by status; open orders count nowhere.
    ReportSummary summary(const QString &from, const QString &to) const;
    // One entry per date with paid orders, date ascending.
    QList<DailyRevenue> dailyRevenue(const QString &from, const QString &to) const;
    // Names by quantity, then revenue, descending; at most `limit`.
    QList<TopProduct> topProducts(const QString &from, const QString &to, int limit = 10) const;
    // Paid revenue per stored payment method; methods that did not occur are absent.
    QMap<PaymentMethod, qint64> revenueByMethod(const QString &from, const QString &to) const;

    // Every row the report tables read, in a fixed number of statements for any range, in
    // the form asked for.
    ReportInput loadInput(
        const QString &from, const QString &to, InputForm form = InputForm::complete) const;
    // loadInput in the compact form, then allGroups: the five groups with their 36 tables.
    QList<ReportGroup> groups(const QString &from, const QString &to) const;

private:
    void need() const;

    StoreContext ctx_;
};
