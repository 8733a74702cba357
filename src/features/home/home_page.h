#pragma once

#include "data/db/live_query.h"
#include "features/home/home_tiles.h"
#include "features/home/home_warnings.h"

#include <QList>
#include <QWidget>

#include <memory>

class AppServices;
class PageScaffold;
class QVBoxLayout;
class Router;

// The home screen: the shop's name, the warnings the signed-in role can act on, and one tile
// per work area the role may open. Tiles and warning buttons open their screen on top of this
// one, so back returns here. It follows its sources live: the session, the shop profile, the
// shop's words, the backup reminder and the low-stock list.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    // `appBarActions` go at the end of the app bar (the account menu and the lock button).
    HomePage(AppServices &services, Router &router, QList<QWidget *> appBarActions = {},
        QWidget *parent = nullptr);
    ~HomePage() override;

    QString title() const;
    QStringList tileCaptions() const;
    QList<HomeWarning> warnings() const { return warnings_; }
    // Whether the screen currently watches the reminder and reads the low-stock list.
    bool watchesReminder() const { return reminder_ != nullptr; }
    bool readsLowStock() const { return lowStockRead_; }

private:
    void follow();
    void readLowStock();
    void rebuild();
    QWidget *warningCard(const HomeWarning &warning);
    QWidget *tile(const HomeTile &tile);

    AppServices &services_;
    Router &router_;
    PageScaffold *scaffold_;
    QVBoxLayout *content_ = nullptr;
    std::unique_ptr<LiveQuery<bool>> reminder_;
    QStringList lowStock_;
    bool lowStockRead_ = false;
    QList<HomeTile> tiles_;
    QList<HomeWarning> warnings_;
};
