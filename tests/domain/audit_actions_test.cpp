/*
 * Checks that the audit categories divide up the full list of action codes and that codes and
 * categories have display labels.
 */
#include "domain/audit_actions.h"

#include "support/qt_printers.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(AuditActions, EveryCodeInExactlyOneCategory)
{
    const QStringList all = allAuditActions();
    ASSERT_EQ(all.size(), 45);
    // Kept as a list because a set would hide a code placed in two categories. The size catches
    // such repeats and the set comparison catches missing codes.
    QStringList grouped;
    for (AuditCategory category : allAuditCategories)
        grouped += auditCategoryActions(category);
    EXPECT_EQ(grouped.size(), 45);
    EXPECT_EQ(QSet<QString>(grouped.begin(), grouped.end()), QSet<QString>(all.begin(), all.end()));
    EXPECT_EQ(auditCategoryActions(AuditCategory::login),
              (QStringList{QStringLiteral("login_ok"), QStringLiteral("login_failed"),
                           QStringLiteral("approval_granted"), QStringLiteral("approval_failed")}));
}

TEST(AuditActions, LabelsAndUnknownCodes)
{
    EXPECT_EQ(auditActionLabel(QStringLiteral("order_voided")), QStringLiteral("Hủy đơn"));
    EXPECT_EQ(auditActionLabel(QStringLiteral("labels_changed")),
              QStringLiteral("Đổi tên gọi theo ngành nghề"));
    EXPECT_EQ(auditActionLabel(QStringLiteral("future_code")), QStringLiteral("future_code"));
    EXPECT_EQ(auditCategoryLabel(AuditCategory::inventory), QStringLiteral("Kho"));
    // An unknown code is returned unchanged, so a result different from the code proves that a
    // label exists.
    for (const QString &code : allAuditActions())
        EXPECT_NE(auditActionLabel(code), code);
}
