/*
 * Pins the integer stored for each staff role together with its label, so renumbering the roles
 * cannot silently change what saved rows mean.
 */
#include "domain/staff_role.h"

#include <gtest/gtest.h>

TEST(StaffRole, StoredIndexesAndLabels)
{
    struct Case {
        qint64 index;
        StaffRole role;
        const char *label;
    };
    const Case cases[] = {
        {0, StaffRole::owner, "Chủ"},
        {1, StaffRole::manager, "Quản lý"},
        {2, StaffRole::cashier, "Thu ngân"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(staffRoleFromIndex(c.index), c.role);
        EXPECT_EQ(staffRoleLabel(c.role), QString::fromUtf8(c.label));
    }
    // Indexes just outside 0 to 2 give no role.
    EXPECT_FALSE(staffRoleFromIndex(-1));
    EXPECT_FALSE(staffRoleFromIndex(3));
}
