#pragma once

#include "features/settings/settings_entries.h"

#include <QWidget>

class AppServices;
class PageScaffold;
class QAbstractButton;
class Router;

// "Cài đặt": the configuration screens the signed-in role may open, then the about page, the
// legal notice and the open-source notices, which everyone reads. Every screen opens on top of
// the hub, so back returns here. The list follows the session: a changed role redraws it.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    SettingsPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    QStringList entryTitles() const;
    // The row of the entry titled `title`, or null when the role does not see it.
    QAbstractButton *entryButton(const QString &title) const;

private:
    void rebuild();
    QAbstractButton *entryRow(const SettingsEntry &entry);
    void open(const SettingsEntry &entry);

    AppServices &services_;
    Router &router_;
    PageScaffold *scaffold_;
    QList<SettingsEntry> entries_;
};
