/*
 * Builds a simple page inside a PageScaffold: one outlined button per link, then a note that the
 * function comes in a later release.
 */
#include "app/placeholder_page.h"

#include "ui/page_scaffold.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(
    const QString &title, Router *router, QList<Link> links, QWidget *parent)
    : QWidget(parent)
    , title_(title)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *scaffold = new PageScaffold(title, router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    QVBoxLayout *column = nullptr;
    // centredColumn hands back the widget to show and sets column to the layout inside it, so
    // nothing can be added before this call.
    scaffold->setBody(centredColumn(560, 24, &column));
    column->setSpacing(8);
    for (const Link &link : links) {
        auto *button = new QPushButton(link.text);
        setButtonVariant(button, ButtonVariant::outlined);
        // With the page as context, the connection ends when the page is destroyed.
        connect(button, &QPushButton::clicked, this, link.open);
        column->addWidget(button);
    }
    if (!links.isEmpty())
        column->addSpacing(16);
    auto *note = new QLabel(QStringLiteral("Chức năng này sẽ có trong phiên bản sau."));
    setTextRole(note, TextRole::bodyMedium);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
}
