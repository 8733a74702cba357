/*
 * Shows a list of packages beside a read-only text. A choice, by the user or through choose(),
 * goes through the list's current row, whose change signal loads the matching notice into the
 * text; rows and notices correspond by index.
 */
#include "features/settings/open_source_notices_page.h"

#include "services/router.h"
#include "ui/page_scaffold.h"
#include "features/settings/open_source_notices.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

OpenSourceNoticesPage::OpenSourceNoticesPage(Router *router, QWidget *parent)
    : QWidget(parent)
    , packages_(new QListWidget)
    , text_(new QPlainTextEdit)
{
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Giấy phép mã nguồn mở"), router);

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(24, 16, 24, 24);
    row->setSpacing(16);
    packages_->setObjectName(QStringLiteral("noticePackages"));
    packages_->setWordWrap(true);
    packages_->setFixedWidth(300);
    packages_->setSpacing(4);
    // Rows follow the order of openSourceNotices(), since the handler below uses the row as an
    // index into that list; sorting the rows would show the wrong texts.
    for (const OpenSourceNotice &notice : openSourceNotices())
        packages_->addItem(notice.package);
    row->addWidget(packages_);
    text_->setObjectName(QStringLiteral("noticeText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    row->addWidget(text_, 1);
    scaffold->setBody(body);

    connect(packages_, &QListWidget::currentRowChanged, this, [this](int index) {
        const QList<OpenSourceNotice> &notices = openSourceNotices();
        // Row -1 means that nothing is current, and the text is then emptied.
        text_->setPlainText(
            index >= 0 && index < notices.size() ? noticeText(notices[index]) : QString());
        text_->moveCursor(QTextCursor::Start);
    });
    // Called after connect() so that the change from no row to row 0 fills the text.
    choose(0);
}

QStringList OpenSourceNoticesPage::packages() const
{
    QStringList labels;
    for (int i = 0; i < packages_->count(); ++i)
        labels << packages_->item(i)->text();
    return labels;
}

void OpenSourceNoticesPage::choose(int index)
{
    packages_->setCurrentRow(index);
}

QString OpenSourceNoticesPage::shownText() const
{
    return text_->toPlainText();
}
