/*
 * Checks that the application's exceptions carry a sentence fit for display and can be handled
 * through their common base, AppException. NothingNewForKitchen builds its sentence from a
 * LabelSet, so the wording follows the shop's template and any overridden words.
 */
#include "domain/app_exception.h"

#include "domain/label_set.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

TEST(AppException, CarriesItsSentenceAndUtf8What)
{
    const QString sentence = QStringLiteral("Ca làm việc đã đóng.");
    const AppException e(sentence);
    EXPECT_EQ(e.message(), sentence);
    // what() is compared byte by byte, so it must hold the sentence as UTF-8.
    EXPECT_STREQ(e.what(), "Ca làm việc đã đóng.");
}

TEST(AppException, EverySubclassIsCaughtAsAppException)
{
    const QString sentence = QStringLiteral("Cần quản lý duyệt.");
    const std::function<void()> throwers[] = {
        [&] { throw AppException(sentence); },
        [&] { throw LanException(sentence); },
        [&] { throw ApprovalRequiredException(sentence); },
        [] { throw NothingNewForKitchen(LabelSet::cafe()); },
    };
    for (const auto &raise : throwers) {
        try {
            raise();
            // Reached only when the thrower returns normally. An exception outside the
            // AppException family would escape the loop and fail the test.
            ADD_FAILURE() << "nothing thrown";
        } catch (const AppException &e) {
            // The last thrower composes its own text, so the shared check is for a non-empty
            // message and not for the sentence above.
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(NothingNewForKitchen, MessageUsesTheShopsWords)
{
    struct Case
    {
        const char16_t *templateId;
        const char *message;
    };
    // For salon, "món" becomes "dịch vụ", "bếp" becomes "thợ" and "order" becomes "phiếu thực
    // hiện".
    const Case cases[] = {
        {u"cafe",
            "Không có món mới để gửi bếp. Muốn in lại toàn bộ order, chọn \"In lại tất cả\"."},
        {u"salon",
            "Không có dịch vụ mới để gửi thợ. Muốn in lại toàn bộ phiếu thực hiện, chọn "
            "\"In lại tất cả\"."},
        {u"retail",
            "Không có mặt hàng mới để gửi kho. Muốn in lại toàn bộ phiếu xuất, chọn "
            "\"In lại tất cả\"."},
    };
    for (const Case &c : cases) {
        const NothingNewForKitchen e(LabelSet::fromTemplate(c.templateId));
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.message;
    }
}

TEST(NothingNewForKitchen, OverriddenProductWordIsLowerCasedInsideTheSentence)
{
    // Just the product word is replaced; "bếp" still comes from the cafe template.
    const LabelSet labels
        = LabelSet::fromTemplate(u"cafe", {{LabelKey::product, QStringLiteral("Đồ uống")}});
    EXPECT_TRUE(NothingNewForKitchen(labels).message().startsWith(
        QStringLiteral("Không có đồ uống mới để gửi bếp.")));
}
