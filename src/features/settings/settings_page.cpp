/*
 * Lists what the signed-in role may open as a column of clickable rows and opens the entry behind
 * a clicked row. When the session changes, the role is read again, `entries_` is recomputed and a
 * new scroll body goes into the same scaffold. A click runs from the tile to `open`, which pushes
 * a path, shows a dialog or pushes a screen built on the spot.
 */
#include "features/settings/settings_page.h"

#include "services/app_services.h"
#include "ui/page_scaffold.h"
#include "services/router.h"
#include "ui/theme.h"
#include "features/settings/disclaimer_dialog.h"
#include "features/settings/list_tile.h"
#include "features/settings/open_source_notices_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

SettingsPage::SettingsPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
    , scaffold_(new PageScaffold(QStringLiteral("Cài đặt"), &router))
{
    setObjectName(QStringLiteral("settingsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);
    connect(&services_.session(), &SessionController::changed, this, &SettingsPage::rebuild);
    // The signal reports later changes only, so the first list is drawn by hand.
    rebuild();
}

QStringList SettingsPage::entryTitles() const
{
    QStringList titles;
    for (const SettingsEntry &entry : entries_)
        titles << entry.title;
    return titles;
}

QAbstractButton *SettingsPage::entryButton(const QString &title) const
{
    // Looks through the tiles themselves, not `entries_`, and compares the whole title.
    for (ListTile *tile : findChildren<ListTile *>()) {
        if (tile->titleText() == title)
            return tile;
    }
    return nullptr;
}

void SettingsPage::rebuild()
{
    entries_ = settingsEntriesFor(services_.redirectState().role);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop that shows nothing: the rows take the focus, the area follows.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *canvas = new QWidget;
    auto *column = new QVBoxLayout(canvas);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (const SettingsEntry &entry : entries_)
        column->addWidget(entryRow(entry));
    // Takes the spare height, so a short list stays at the top.
    column->addStretch(1);
    scroll->setWidget(canvas);
    scaffold_->setBody(scroll);
}

QAbstractButton *SettingsPage::entryRow(const SettingsEntry &entry)
{
    auto *tile = new ListTile(appIconPixmap(entry.icon, 24, QColor(scheme::onSurfaceVariant)),
        entry.title, entry.subtitle);
    tile->setObjectName(QStringLiteral("settingsEntry"));
    // The entry is captured by value: `entries_` is replaced at each rebuild, and a reference into
    // it would dangle.
    connect(tile, &QAbstractButton::clicked, this, [this, entry] { open(entry); });
    return tile;
}

void SettingsPage::open(const SettingsEntry &entry)
{
    switch (entry.target) {
    case SettingsTarget::route:
        router_.push(entry.path);
        return;
    case SettingsTarget::disclaimerDialog:
        showDisclaimerDialog(this);
        return;
    case SettingsTarget::openSourceNotices:
        // This target uses no path, so the screen is built here and handed to the router.
        router_.pushScreen(new OpenSourceNoticesPage(&router_));
        return;
    }
}
