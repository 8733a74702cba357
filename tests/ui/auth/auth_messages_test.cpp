/*
 * Checks the texts that the outcome of a PIN check turns into, for signing in and for approving,
 * and the lock time each refusal carries. One parameterised suite maps a time left to the lock
 * message; the other feeds an AuthResult and a fixed clock to both answer functions. Small helpers
 * flatten the optional refusals, so an accepted PIN, which gives no refusal, is compared like the
 * other outcomes.
 */
#include "features/auth/auth_messages.h"
#include "support/case_names.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The cases build their lock ends from this moment and the test's clock returns it too, so the
// time left is exact: kNow plus 25 s leaves 25 s.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30));

struct LockCase
{
    std::chrono::milliseconds left;
    QString text;
};

// "5000ms" or "minus5000ms": the time left, as the case's name and in failures.
std::string leftName(const LockCase &c)
{
    // gtest case names may not contain a minus sign, so a negative time spells it as a word.
    const auto ms = c.left.count();
    return (ms < 0 ? "minus" + std::to_string(-ms) : std::to_string(ms)) + "ms";
}

// gtest finds this overload through the argument's namespace and prints the name instead of the
// raw bytes.
void PrintTo(const LockCase &c, std::ostream *out)
{
    *out << leftName(c);
}

class LockedMessage : public ::testing::TestWithParam<LockCase>
{
};

struct AnswerCase
{
    const char *name;
    AuthResult result;
    // nullopt in either text means that no refusal is expected, as for AuthOk.
    std::optional<QString> signIn;
    std::optional<QString> approval;
    // The time the pad counts down, both pads alike; zero for no lock.
    std::chrono::milliseconds lock {0};
};

void PrintTo(const AnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

class PinAnswers : public ::testing::TestWithParam<AnswerCase>
{
};

std::optional<QString> textOf(const std::optional<PinRefusal> &refusal)
{
    return refusal ? std::optional(refusal->text) : std::nullopt;
}

// No refusal and a refusal without a lock both give zero, matching the default of
// AnswerCase::lock.
std::chrono::milliseconds lockOf(const std::optional<PinRefusal> &refusal)
{
    return refusal ? refusal->lockLeft() : std::chrono::milliseconds(0);
}

QString tryAfter(const QString &rest)
{
    return QStringLiteral("Nhập sai nhiều lần. Thử lại sau ") + rest;
}

} // namespace

TEST_P(LockedMessage, ReadsSecondsBelowAMinuteElseMinutesRoundedUp)
{
    EXPECT_EQ(auth_messages::lockedMessage(GetParam().left), GetParam().text);
}

// Part seconds are dropped before the unit is chosen: 59999 ms reads 59 seconds, and 60999 ms
// counts as 60 s and reads 1 minute, while 61 s rounds up to 2. The shortest text is 1 second, so
// 400 ms, zero and -5 s read alike.
INSTANTIATE_TEST_SUITE_P(Durations, LockedMessage,
    ::testing::Values(LockCase {-5s, tryAfter(QStringLiteral("1 giây."))},
        LockCase {0s, tryAfter(QStringLiteral("1 giây."))},
        LockCase {400ms, tryAfter(QStringLiteral("1 giây."))},
        LockCase {30s, tryAfter(QStringLiteral("30 giây."))},
        LockCase {59s, tryAfter(QStringLiteral("59 giây."))},
        LockCase {29200ms, tryAfter(QStringLiteral("29 giây."))},
        LockCase {59001ms, tryAfter(QStringLiteral("59 giây."))},
        LockCase {59999ms, tryAfter(QStringLiteral("59 giây."))},
        LockCase {60999ms, tryAfter(QStringLiteral("1 phút."))},
        LockCase {60s, tryAfter(QStringLiteral("1 phút."))},
        LockCase {61s, tryAfter(QStringLiteral("2 phút."))},
        LockCase {480s, tryAfter(QStringLiteral("8 phút."))},
        LockCase {900s, tryAfter(QStringLiteral("15 phút."))}),
    [](const auto &info) { return leftName(info.param); });

TEST_P(PinAnswers, SignInAndApprovalAnswerEachOutcome)
{
    const Clock clock = [] { return kNow; };
    const std::optional<PinRefusal> signIn = auth_messages::signInAnswer(GetParam().result, clock);
    const std::optional<PinRefusal> approval
        = auth_messages::approvalAnswer(GetParam().result, clock);
    EXPECT_EQ(textOf(signIn), GetParam().signIn) << GetParam().name;
    EXPECT_EQ(textOf(approval), GetParam().approval) << GetParam().name;
    EXPECT_EQ(lockOf(signIn), GetParam().lock) << GetParam().name;
    EXPECT_EQ(lockOf(approval), GetParam().lock) << GetParam().name;
    // While the lock counts down, each pad words the time left as it worded the whole lock.
    if (signIn && signIn->lockText) {
        EXPECT_EQ(signIn->lockText(signIn->lockLeft()), signIn->text);
        // 1500 ms is cut to 1 second, not rounded to 2. Both pads must supply lockText for the
        // same results, since only the sign-in one is tested before the calls.
        EXPECT_TRUE(signIn->lockText(1500ms).endsWith(QStringLiteral("1 giây.")));
        EXPECT_TRUE(approval->lockText(1500ms).endsWith(QStringLiteral("1 giây.")));
    }
}

// Sign-in switches to minutes from 60 s on, while approval stays in seconds and stops at 900: 5000
// s is 83.3 minutes, so sign-in reads 84 minutes and approval 900 seconds. Only the wording is
// limited; the expected lock time stays at 5000 s, and a lock that ended 3 s ago keeps -3 s while
// its text reads 1 second.
INSTANTIATE_TEST_SUITE_P(Outcomes, PinAnswers,
    ::testing::Values(AnswerCase {"ok", AuthOk {}, std::nullopt, std::nullopt},
        AnswerCase {"unavailable", AuthUnavailable {},
            QStringLiteral("Tài khoản này không còn hoạt động."),
            QStringLiteral("Người này không thể duyệt.")},
        AnswerCase {"wrong", AuthWrongPin {}, QStringLiteral("PIN không đúng."),
            QStringLiteral("PIN không đúng.")},
        AnswerCase {"wrong, locks 30 s", AuthWrongPin {30s},
            QStringLiteral("PIN không đúng. ") + tryAfter(QStringLiteral("30 giây.")),
            QStringLiteral("PIN không đúng. Tạm khóa 30 giây."), 30s},
        AnswerCase {"wrong, locks 480 s", AuthWrongPin {480s},
            QStringLiteral("PIN không đúng. ") + tryAfter(QStringLiteral("8 phút.")),
            QStringLiteral("PIN không đúng. Tạm khóa 480 giây."), 480s},
        AnswerCase {"locked 25 s more", AuthLocked {kNow.addSecs(25)},
            tryAfter(QStringLiteral("25 giây.")), tryAfter(QStringLiteral("25 giây.")), 25s},
        AnswerCase {"locked 61 s more", AuthLocked {kNow.addSecs(61)},
            tryAfter(QStringLiteral("2 phút.")), tryAfter(QStringLiteral("61 giây.")), 61s},
        AnswerCase {"locked far ahead", AuthLocked {kNow.addSecs(5000)},
            tryAfter(QStringLiteral("84 phút.")), tryAfter(QStringLiteral("900 giây.")), 5000s},
        AnswerCase {"locked 29.4 s more", AuthLocked {kNow.addMSecs(29400)},
            tryAfter(QStringLiteral("29 giây.")), tryAfter(QStringLiteral("29 giây.")), 29400ms},
        AnswerCase {"locked 60.6 s more", AuthLocked {kNow.addMSecs(60600)},
            tryAfter(QStringLiteral("1 phút.")), tryAfter(QStringLiteral("60 giây.")), 60600ms},
        AnswerCase {"lock already over", AuthLocked {kNow.addSecs(-3)},
            tryAfter(QStringLiteral("1 giây.")), tryAfter(QStringLiteral("1 giây.")), -3s}),
    [](const auto &info) { return caseName(info.param.name); });
