/*
 * Supplies the wording shared by the money screens: signed amounts, built on money(), and fixed
 * texts for evidence pictures. The functions keep no state and build their result on each call.
 */
#include "features/money/money_texts.h"

#include "domain/money.h"

#include <QStringList>

#include <limits>

QString signedMoney(qint64 amount)
{
    if (amount == 0)
        return money(0);
    if (amount > 0)
        return QStringLiteral("+") + money(amount);
    // The size of the most negative amount does not fit; no book reaches it.
    return QStringLiteral("-") + money(amount == std::numeric_limits<qint64>::min()
                                          ? std::numeric_limits<qint64>::max()
                                          : -amount);
}

QString entryAmountText(MoneyKind kind, qint64 amount)
{
    // The sign comes from the kind alone, so the amount is meant to be a size: an expense of 0
    // still reads "-" and money(0), while signedMoney(0) has no sign.
    return (kind == MoneyKind::income ? QStringLiteral("+") : QStringLiteral("-")) + money(amount);
}

QString evidencePrivacyText()
{
    return QStringLiteral(
        "Ảnh chứng từ chỉ lưu trong máy này và trong tệp sao lưu, không gửi đi đâu. Không chụp "
        "giấy tờ tùy thân hoặc thẻ ngân hàng cá nhân. Ảnh chỉ để tham khảo nội bộ, không thay "
        "thế chứng từ gốc theo quy định kế toán, thuế.");
}

QString evidenceTypeLabel()
{
    return QStringLiteral("Ảnh chứng từ (PNG, JPG)");
}

QStringList evidenceExtensions()
{
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
}
