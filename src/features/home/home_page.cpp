/*
 * Builds the home screen: warning cards above a grid of tiles, inside one scaffold that stays for
 * the life of the page. Control takes two steps: follow() decides from the role and the backup
 * status which extra sources are read, then rebuild() works out the warnings and tiles and
 * replaces the whole body. Session and backup changes enter at follow(); label, profile and
 * reminder changes go straight to rebuild(), because they don't alter which sources are needed.
 * The low-stock names arrive later from a database job and cause one more rebuild.
 */
#include "features/home/home_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "data/db/tables/table_classes.h"
#include "features/home/tile_grid_layout.h"
#include "ui/grid_keys.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/text_fitting.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Tiles grow with the screen between these sizes (the same shape), so a big screen is not left
// empty around a few small tiles.
constexpr QSize kTileSize(180, 140);
// 1.6 times the smallest tile in both directions. The ratio has to stay equal, since the grid
// works out heights from the smallest tile's shape alone.
constexpr QSize kLargestTile(288, 224);
constexpr int kTileSpacing = 16;
// The path a tile opens, kept on the tile.
constexpr char kPathProperty[] = "path";

// The path `control` opens when it is a tile; empty otherwise.
QString tilePath(const QWidget *control)
{
    // The object name is what marks a tile, so it must match the one set in tile(). A null control
    // gives an empty path.
    if (!control || control->objectName() != QStringLiteral("homeTile"))
        return {};
    return control->property(kPathProperty).toString();
}

} // namespace

HomePage::HomePage(
    AppServices &services, Router &router, QList<QWidget *> appBarActions, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
    , scaffold_(new PageScaffold(QStringLiteral("Korvane"), &router))
{
    setObjectName(QStringLiteral("homePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scaffold was made without a parent; adding it to this layout makes the page its owner.
    outer->addWidget(scaffold_);
    for (QWidget *action : appBarActions)
        scaffold_->addAction(action);

    connect(&services_.session(), &SessionController::changed, this, &HomePage::follow);
    connect(&services_, &AppServices::labelsChanged, this, &HomePage::rebuild);
    connect(&services_, &AppServices::autoBackupChanged, this, &HomePage::follow);
    // Without a profile query there is nothing to listen to, and rebuild() falls back to the fixed
    // title.
    if (const auto *profile = services_.shopProfile())
        connect(profile, &LiveQueryBase::changed, this, &HomePage::rebuild);
    // Builds the first body. Without this call the page would have no tiles until one of the
    // signals above fires.
    follow();
}

HomePage::~HomePage() = default;

QString HomePage::title() const
{
    return scaffold_->title();
}

QStringList HomePage::tileCaptions() const
{
    QStringList captions;
    for (const HomeTile &tile : tiles_)
        captions << tile.caption;
    return captions;
}

void HomePage::follow()
{
    const std::optional<StaffRole> role = services_.redirectState().role;
    // The reminder and the low-stock list are only read for roles that would see them.
    if (showsBackupReminder(role, services_.autoBackupStatus())) {
        // A running watch is kept, so repeated calls don't open a second one. When no watch was
        // handed out, reminder_ stays null, rebuild() counts that as not due, and the next call
        // asks again.
        if (!reminder_) {
            reminder_ = services_.watchBackupReminder();
            if (reminder_)
                connect(reminder_.get(), &LiveQueryBase::changed, this, &HomePage::rebuild);
        }
    } else {
        // Ends the watch as soon as the role or a healthy backup makes it needless;
        // watchesReminder() then answers false.
        reminder_.reset();
    }
    if (showsLowStock(role))
        readLowStock();
    else
        lowStock_.clear();
    // Runs without waiting for the low-stock read, so the tiles appear at once with the names
    // known so far.
    rebuild();
}

void HomePage::readLowStock()
{
    // Set when the read is asked for, before any names have arrived.
    lowStockRead_ = true;
    // The answer may come after the role has changed. The names are stored even then, but
    // homeWarningsFor() checks the role again before it makes a card of them.
    services_.jobs().db(this, services_.lowStockReader(), [this](QStringList names) {
        lowStock_ = std::move(names);
        rebuild();
    });
}

void HomePage::rebuild()
{
    const RedirectState state = services_.redirectState();
    const LabelSet labels = services_.labels();
    const auto *profile = services_.shopProfile();
    // The shop's name needs a loaded value and no error; while the profile loads, or after it
    // failed, the fixed name stands in.
    scaffold_->setTitle(profile && profile->value() && !profile->error()
            ? profile->value()->name
            : QStringLiteral("Korvane"));
    // The order of the tests matters: the value is dereferenced last, once the query is known to
    // exist, to have loaded and to be free of errors. A loaded false also means not due.
    const bool reminderDue
        = reminder_ && reminder_->value() && !reminder_->error() && *reminder_->value();
    // The inputs are filled by position, so this list has to follow the field order of
    // HomeWarningInputs.
    warnings_ = homeWarningsFor(
        {state.role, services_.autoBackupStatus(), reminderDue, lowStock_, labels});
    tiles_ = homeTilesFor(state.role, labels);
    // The body is made anew: the tile the keyboard is on, or goes back to as home shows again
    // (it was made anew while another screen was open), keeps it in the new one.
    const QString focusedPath = tilePath(scaffold_->focusedControl());

    auto *scroll = new QScrollArea;
    // Lets the canvas follow the size of the visible area, which is how the grid gets spare height
    // to grow its tiles into.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the Tab order, so the keyboard goes to the buttons
    // inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *canvas = new QWidget;
    auto *column = new QVBoxLayout(canvas);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    for (const HomeWarning &warning : warnings_)
        column->addWidget(warningCard(warning));
    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("homeTiles"));
    auto *grid = new TileGridLayout(tiles, kTileSize, kLargestTile, kTileSpacing);
    auto *keys = new GridKeys(tiles);
    // Both stay null when there are no tiles. `focused` also stays null when the tile that had the
    // keyboard is not among the new ones, for example after a change of role.
    QWidget *first = nullptr;
    QWidget *focused = nullptr;
    for (const HomeTile &entry : tiles_) {
        QWidget *button = tile(entry);
        grid->addWidget(button);
        keys->watch(button);
        if (!first)
            first = button;
        if (entry.path == focusedPath)
            focused = button;
    }
    // The stretch gives the grid the height left under the warning cards.
    column->addWidget(tiles, 1);
    scroll->setWidget(canvas);
    scaffold_->setBody(scroll, focused);
    scaffold_->setFirstFocus(first);
}

// Makes one card from a warning: icon, two texts and, if the warning names an action, a button. A
// role that may see the trouble but not act on it gets the card without the button.
QWidget *HomePage::warningCard(const HomeWarning &warning)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("warningCard"));
    const QRgb text = warning.urgent ? scheme::onErrorContainer : scheme::onSurface;
    setSurfaceRole(card, warning.urgent ? SurfaceRole::urgentWarning : SurfaceRole::warning);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::warning, 24, QColor(text)));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(warning.title);
    setTextRole(title, TextRole::titleMedium);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    auto *subtitle = new QLabel(warning.subtitle);
    setTextRole(subtitle, TextRole::bodyMedium);
    // The subtitle can hold a backup error or ingredient names. As plain text, characters such as
    // < are shown as they are instead of being read as markup.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    if (warning.buttonText) {
        auto *button = new QPushButton(*warning.buttonText);
        setButtonVariant(button, ButtonVariant::text);
        // The click comes long after this call, and `warning` refers to an entry of warnings_,
        // which the next rebuild() replaces. The handler therefore carries its own copy of the
        // path.
        const QString path = warning.path;
        connect(button, &QPushButton::clicked, this, [this, path] { router_.push(path); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return card;
}

QWidget *HomePage::tile(const HomeTile &entry)
{
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("homeTile"));
    // The button has no text of its own, as the caption is a label inside it, so assistive tools
    // need the name set here.
    button->setAccessibleName(entry.caption);
    // The grid gives every tile its size.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setSurfaceRole(button, SurfaceRole::pressableCard);
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(entry.icon, 40, QColor(scheme::primary)));
    // Mouse events pass through the icon, and likewise the caption, to the button beneath.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *caption = new QLabel;
    setTextRole(caption, TextRole::titleMedium);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption->setTextFormat(Qt::PlainText);
    // Applies the style to the label now, because the next line measures with its font. Otherwise
    // the text could be fitted to a font that is not the one drawn.
    caption->ensurePolished();
    // Fitted to the smallest tile: 180 minus the 12 px margin on both sides leaves 156 px, in two
    // lines. Larger tiles have more room, so the text needs no new fitting when the grid resizes.
    caption->setText(fitInLines(entry.caption, caption->font(), kTileSize.width() - 24, 2));
    layout->addWidget(caption);
    layout->addStretch(1);
    const QString path = entry.path;
    // Read back by tilePath() in the next rebuild() to find the tile that had the keyboard.
    button->setProperty(kPathProperty, path);
    connect(button, &QPushButton::clicked, this, [this, path] { router_.push(path); });
    return button;
}
