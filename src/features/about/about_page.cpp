/*
 * Builds a static page of wrapped labels in one centred column and can hand their texts back as a
 * list. The constructor does all the building, from top to bottom; nothing is refreshed
 * afterwards. The version is asked for once, at that time, and lines() reads the labels
 * themselves, so there is no second copy of the wording to keep in step.
 */
#include "features/about/about_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "ui/page_scaffold.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 560;

} // namespace

AboutPage::AboutPage(Router *router, QWidget *parent)
    : QWidget(parent)
{
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Giới thiệu"), router);

    // centredColumn hands back through this pointer the layout that all the labels below go into,
    // so it has to run before the first addWidget.
    QVBoxLayout *column = nullptr;
    scaffold->setBody(centredColumn(kMaxWidth, 24, &column));
    auto *name = wrappedLabel(QStringLiteral("Korvane"), TextRole::title);
    // font() gives a copy to work on: only the pixel size changes, the rest of the title style
    // stays, and nothing shows until setFont.
    QFont headline = name->font();
    headline.setPixelSize(28);
    name->setFont(headline);
    column->addWidget(name);
    // Without package information both the version label and its 4 px gap are left out, and the 16
    // px gap below then follows the name directly.
    if (const std::optional<PackageInfo> info = AppServices::packageInfo()) {
        column->addSpacing(4);
        column->addWidget(wrappedLabel(QStringLiteral("Phiên bản ") + info->version
                + QStringLiteral(" (") + info->buildNumber + QStringLiteral(")"),
            TextRole::bodyMedium));
    }
    column->addSpacing(16);
    column->addWidget(wrappedLabel(
        QStringLiteral("Ứng dụng tính tiền cà phê, hoạt động hoàn toàn ngoại tuyến. Không có tài "
                       "khoản, không quảng cáo, không thu thập hay gửi dữ liệu ra khỏi thiết bị."),
        TextRole::bodyMedium));
    column->addSpacing(12);
    column->addWidget(wrappedLabel(
        QStringLiteral("Phiếu do ứng dụng tạo ra là phiếu tạm tính, không phải hóa đơn."),
        TextRole::bodyMedium));
    column->addSpacing(24);
    // Licence texts stay in the language they were written in; their titles are ours.
    column->addWidget(wrappedLabel(
        QStringLiteral("Ghi công theo giấy phép FreeType (nguyên văn tiếng Anh):"),
        TextRole::caption));
    column->addWidget(
        wrappedLabel(QStringLiteral("Portions of this software are copyright © 2022 The "
                                    "FreeType Project (www.freetype.org). All rights "
                                    "reserved."),
            TextRole::bodySmall));
    // The stretch takes up the spare height, keeping the texts together at the top.
    column->addStretch(1);
}

QStringList AboutPage::lines() const
{
    // The search covers nested children too, so the label named "pageTitle" has to be skipped.
    // Nothing is sorted by position: the order is the one findChildren gives.
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>()) {
        if (label->objectName() != QStringLiteral("pageTitle"))
            texts << label->text();
    }
    return texts;
}
