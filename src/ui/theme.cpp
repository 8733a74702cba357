/*
 * Builds the look of the program in two forms from one set of scheme constants, a QPalette and a
 * Qt style sheet, and installs both on the application. applyTheme drives it: it sets style,
 * palette and default font, then asks applicationStyleSheet for the sheet. That text starts as a
 * template with colour names in place of values; resolveColours swaps each name for an rgba()
 * value from the table in styleColours, and the result is kept for later calls. The palette reads
 * the constants directly, so a changed constant reaches both forms.
 */
#include "ui/theme.h"

#include "ui/app_fonts.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>

namespace {

// `layer` laid over `base` at `opacity`: the hover and pressed shades of filled surfaces.
QColor blend(QRgb base, QRgb layer, double opacity)
{
    // A QColor built from a QRgb ignores the alpha byte, so both inputs count as opaque and so
    // does the result. A filled button needs that: its hover colour replaces the fill, and a
    // translucent one would let the page show through.
    const QColor b(base);
    const QColor l(layer);
    // Each channel moves from `base` towards `layer` by the given share, so 0 gives `base` and 1
    // gives `layer`. For filledHover the red channel starts at 138 (0x8A) and heads for 255: 138 +
    // 117 * 0.08 = 147.36, read back as 147. At 0.12, for filledPressed, it is 152.
    return QColor::fromRgbF(float(b.redF() + (l.redF() - b.redF()) * opacity),
        float(b.greenF() + (l.greenF() - b.greenF()) * opacity),
        float(b.blueF() + (l.blueF() - b.blueF()) * opacity));
}

// The translucent counterpart of blend: the colour keeps its alpha and mixes with the background
// only when painted, so one value suits text on different surfaces. `opacity` must lie between 0
// and 1.
QColor withAlpha(QRgb rgb, double opacity)
{
    // The constructor makes the colour opaque whatever alpha byte `rgb` holds, so the opacity has
    // to be set in a second step.
    QColor colour(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}

// The names the template may write after an @. A scheme constant without a row here, such as
// tertiary, works in the palette but not in the sheet: a template naming it would fail the assert
// in resolveColours. Keys must be plain ASCII letters and match in case, because the token pattern
// reads nothing else as a name.
const QHash<QString, QColor> &styleColours()
{
    using namespace scheme;
    // Built on the first call and alive until the program ends, so the returned reference stays
    // valid and the hash is not rebuilt for each token.
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("primary"), QColor(primary)},
        {QStringLiteral("onPrimary"), QColor(onPrimary)},
        {QStringLiteral("primaryContainer"), QColor(primaryContainer)},
        {QStringLiteral("onPrimaryContainer"), QColor(onPrimaryContainer)},
        {QStringLiteral("secondaryContainer"), QColor(secondaryContainer)},
        {QStringLiteral("onSecondaryContainer"), QColor(onSecondaryContainer)},
        {QStringLiteral("error"), QColor(error)},
        {QStringLiteral("onError"), QColor(onError)},
        {QStringLiteral("errorContainer"), QColor(errorContainer)},
        {QStringLiteral("onErrorContainer"), QColor(onErrorContainer)},
        {QStringLiteral("surface"), QColor(surface)},
        {QStringLiteral("onSurface"), QColor(onSurface)},
        {QStringLiteral("onSurfaceVariant"), QColor(onSurfaceVariant)},
        {QStringLiteral("surfaceContainerLowest"), QColor(surfaceContainerLowest)},
        {QStringLiteral("surfaceContainerLow"), QColor(surfaceContainerLow)},
        {QStringLiteral("surfaceContainer"), QColor(surfaceContainer)},
        {QStringLiteral("surfaceContainerHigh"), QColor(surfaceContainerHigh)},
        {QStringLiteral("surfaceContainerHighest"), QColor(surfaceContainerHighest)},
        {QStringLiteral("outline"), QColor(outline)},
        {QStringLiteral("outlineVariant"), QColor(outlineVariant)},
        {QStringLiteral("inverseSurface"), QColor(inverseSurface)},
        {QStringLiteral("inverseOnSurface"), QColor(inverseOnSurface)},
        // State layers: the content colour at 8 % (hover) and 12 % (pressed) over its container.
        {QStringLiteral("filledHover"), blend(primary, onPrimary, 0.08)},
        {QStringLiteral("filledPressed"), blend(primary, onPrimary, 0.12)},
        {QStringLiteral("tonalHover"), blend(secondaryContainer, onSecondaryContainer, 0.08)},
        {QStringLiteral("tonalPressed"), blend(secondaryContainer, onSecondaryContainer, 0.12)},
    };
    return colours;
}

// "@name" stands for a scheme colour and "@name/38" for the same colour at 38 % opacity.
QString resolveColours(const QString &sheet)
{
    // The letters match greedily, so @surfaceContainerHigh is read as one name and not as @surface
    // with something left over, which replacing the names one after another could get wrong. The
    // slash and number are optional, and group 2 holds just the digits. An @ before letters counts
    // as a token anywhere in the sheet, its own comments included.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/(\\d+))?"));
    QString result;
    // End of the last token handled, as an index into `sheet`: the text from here to the next
    // token has still to be copied.
    qsizetype last = 0;
    for (const QRegularExpressionMatch &match : token.globalMatch(sheet)) {
        // A copy, so setting the alpha below leaves the shared table as it is. An unknown name
        // gives an invalid colour.
        QColor colour = styleColours().value(match.captured(1));
        // Stops at a misspelt name in builds with asserts. In a build without them the invalid
        // colour goes on and is written out as black.
        Q_ASSERT_X(colour.isValid(), "applicationStyleSheet", "unknown colour name");
        // Without a slash the colour stays opaque. The number is a whole percentage: @onSurface/38
        // gives an opacity of 0.38, which is written below as alpha 97.
        if (match.hasCaptured(2))
            colour.setAlphaF(float(match.captured(2).toInt() / 100.0));
        result += sheet.mid(last, match.capturedStart() - last);
        // The alpha goes out on the 0 to 255 scale: @primary/12 becomes rgba(138, 80, 34, 30).
        // Each arg() fills the lowest mark left, and chaining them works because a number brings
        // in no new % mark.
        result += QStringLiteral("rgba(%1, %2, %3, %4)")
                      .arg(colour.red())
                      .arg(colour.green())
                      .arg(colour.blue())
                      .arg(colour.alpha());
        // Moves past the whole token, opacity part included, so neither the name nor "/38" is
        // copied into the result.
        last = match.capturedEnd();
    }
    // The tail after the last token. In a sheet without tokens `last` is still 0 and the text
    // comes back unchanged.
    return result + sheet.mid(last);
}

// Selectors in brackets read dynamic properties and those with # read object names, so the strings
// must match what the widgets set; a property changed after polishing shows only once the widget
// is polished again. Between equally specific rules the later one wins, so moving a rule can
// change a look. Some sizes are paired: a line edit is 42 px plus two 1 px borders, 44 in all, and
// on focus 40 plus two 2 px borders, again 44, while its side padding drops from 12 to 11 to keep
// the text in place.
const char *const kStyleSheetTemplate = R"css(
QToolTip { background: @inverseSurface; color: @inverseOnSurface; border: none; padding: 6px 8px; }
QDialog { background: @surfaceContainerHigh; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; border: none; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; border: none; }
QScrollBar::handle { background: @outlineVariant; border-radius: 4px; }
QScrollBar::handle:hover { background: @outline; }
QScrollBar::handle:vertical { min-height: 40px; }
QScrollBar::handle:horizontal { min-width: 40px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QPushButton {
    min-height: 44px; padding: 0 20px; border-radius: 22px; font-weight: 500;
    border: 1px solid @outline; background: transparent; color: @primary;
}
QPushButton:hover { background: @primary/8; }
QPushButton:pressed { background: @primary/12; }
QPushButton:disabled { color: @onSurface/38; border-color: @onSurface/12; }
/* The border is there, transparent, in every state: the focus ring only colours it, so an
   icon or a text does not move when the focus arrives. */
QToolButton { min-height: 44px; min-width: 44px; padding: 0; border: 2px solid transparent;
    border-radius: 22px; background: transparent; color: @onSurfaceVariant; }
QToolButton:hover { background: @onSurface/8; }
QToolButton:pressed, QToolButton:checked { background: @onSurface/12; }
QPushButton[variant="filled"] { background: @primary; color: @onPrimary; border: none; }
QPushButton[variant="filled"]:hover { background: @filledHover; }
QPushButton[variant="filled"]:pressed { background: @filledPressed; }
QPushButton[variant="filled"]:disabled { background: @onSurface/12; color: @onSurface/38; }
QPushButton[variant="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; border: none; }
QPushButton[variant="tonal"]:hover { background: @tonalHover; }
QPushButton[variant="tonal"]:pressed { background: @tonalPressed; }
QPushButton[variant="tonal"]:disabled { background: @onSurface/12; color: @onSurface/38; }
QPushButton[variant="text"] { border: none; padding: 0 12px; }
QPushButton[variant="chip"] {
    border-radius: 8px; padding: 0 16px; color: @onSurfaceVariant; border-color: @outlineVariant;
}
QPushButton[variant="chip"]:checked {
    background: @secondaryContainer; color: @onSecondaryContainer; border-color: @secondaryContainer;
}
QPushButton[pinKey="true"] { min-height: 48px; border-radius: 12px; font-size: 20px; padding: 0; }

QLineEdit, QComboBox, QSpinBox, QDateEdit, QPlainTextEdit, QTextEdit {
    min-height: 42px; padding: 0 12px; border: 1px solid @outline; border-radius: 4px;
    background: @surfaceContainerLowest; color: @onSurface;
    selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer;
}
QPlainTextEdit, QTextEdit { padding: 8px 12px; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDateEdit:focus, QPlainTextEdit:focus,
QTextEdit:focus { border: 2px solid @primary; padding: 0 11px; }
QLineEdit[invalid="true"] { border: 2px solid @error; padding: 0 11px; }
QLineEdit:disabled, QComboBox:disabled { color: @onSurface/38; border-color: @onSurface/12; }
QLineEdit { lineedit-password-character: 8226; }
/* A field's own clear button keeps its small size inside the field, not a touch button's. */
QLineEdit QToolButton { min-height: 0; min-width: 0; padding: 0; }
/* The entry the keyboard is on in an open drop-down stands out as chosen text does in a field. */
QComboBox QAbstractItemView { background: @surfaceContainer;
    selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer; }
QComboBox QAbstractItemView::item { min-height: 44px; padding: 0 12px; }
/* The drop-down's rows are a list's, which take the height above; the menu-like list the style
   would use otherwise sizes its rows as a menu's, far below a finger's. */
QComboBox { combobox-popup: 0; }

/* A box's border is there, transparent, in every state: the focus ring only colours it. */
QCheckBox, QRadioButton { spacing: 12px; min-height: 44px; border: 2px solid transparent;
    border-radius: 8px; padding: 0 4px; }
QCheckBox::indicator, QRadioButton::indicator { width: 20px; height: 20px; }

QLabel[textRole="title"] { font-size: 22px; color: @onSurface; }
QLabel[textRole="titleMedium"] { font-size: 16px; font-weight: 500; color: @onSurface; }
QLabel[textRole="bodyMedium"] { font-size: 14px; color: @onSurface; }
QLabel[textRole="bodySmall"] { font-size: 12px; color: @onSurfaceVariant; }
QLabel[textRole="caption"] { font-size: 13px; color: @onSurfaceVariant; }
QLabel[textRole="suffix"] { color: @onSurfaceVariant; }
QLabel[textRole="error"] { font-size: 13px; color: @error; }
QLabel[textRole="code"] { font-size: 22px; font-weight: 600; color: @onSurface; }
QFrame[surface="card"] { background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: 12px; }
QPushButton[surface="pressableCard"] {
    background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: 12px;
    padding: 0;
}
QPushButton#staffCard { min-height: 0; }
QPushButton#homeTile { min-width: 180px; min-height: 140px; }
/* A field keeps its height when its border thickens on focus or an error: nothing below moves. */
QLineEdit:focus, QLineEdit[invalid="true"], QComboBox:focus, QSpinBox:focus, QDateEdit:focus {
    min-height: 40px; }
/* The drop-down keeps the field's own outline and draws the scheme's arrow in its room. */
QComboBox { padding-right: 36px; }
QComboBox:focus { padding-right: 35px; }
QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 36px;
    border: none; background: transparent; }
QComboBox::down-arrow { image: url(:/theme/combo-arrow.png); width: 24px; height: 24px; }
QComboBox::down-arrow:disabled { image: url(:/theme/combo-arrow-disabled.png); }
QToolButton#sessionActions { padding: 0 28px 0 8px; }
QToolButton#sessionActions::menu-indicator { image: url(:/theme/combo-arrow.png);
    subcontrol-origin: padding; subcontrol-position: center right; width: 20px; height: 20px; }
QPushButton[surface="pressableCard"]:hover { background: @surfaceContainer; }
QPushButton[surface="pressableCard"]:pressed { background: @surfaceContainerHigh; }
QFrame[surface="warning"] { background: @surfaceContainerLow; border-radius: 12px; }
QFrame[surface="warning"] QLabel { color: @onSurface; background: transparent; }
QFrame[surface="urgentWarning"] { background: @errorContainer; border-radius: 12px; }
QFrame[surface="urgentWarning"] QLabel { color: @onErrorContainer; background: transparent; }
QFrame[textRole="notice"] { background: @inverseSurface; border-radius: 4px; }
QFrame[textRole="notice"] QLabel { color: @inverseOnSurface; font-size: 14px; }
QFrame[textRole="notice"] QToolButton { color: @inverseOnSurface; background: transparent; border-radius: 4px; padding: 0 8px; font-size: 14px; font-weight: 600; }

QMenu { background: @surfaceContainer; padding: 8px 0; border: 1px solid @outlineVariant; }
QMenu::item { padding: 10px 24px; min-height: 24px; color: @onSurface; }
QMenu::item:selected { background: @onSurface/8; }
QMenu::item:disabled { color: @onSurface/38; }
QMenu::separator { height: 1px; background: @outlineVariant; margin: 8px 0; }

QTabBar::tab { min-height: 44px; padding: 0 14px; color: @onSurfaceVariant;
    border: 2px solid transparent; background: transparent; }
QTabBar::tab:selected { color: @primary; border-bottom-color: @primary; }
QHeaderView::section { background: @surfaceContainer; padding: 8px; border: none;
    border-bottom: 1px solid @outlineVariant; font-weight: 500; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: @surfaceContainer; }
QCalendarWidget QToolButton { border-radius: 8px; color: @onSurface; padding: 0 12px; font-size: 16px; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QToolButton#qt_calendar_prevmonth, QCalendarWidget QToolButton#qt_calendar_nextmonth {
    min-width: 44px; min-height: 44px; qproperty-iconSize: 24px 24px; padding: 0; }
QCalendarWidget QAbstractItemView { selection-background-color: @primary; selection-color: @onPrimary;
    background: @surfaceContainerLowest; }

QAbstractItemView[surface="bareList"] { background: transparent; }
QFrame[surface="divider"] { color: @outlineVariant; }
QFrame[surface="flatCard"] { background: @surfaceContainerLow; border-radius: 12px; }
QFrame[surface="accentCard"] { background: @primaryContainer; border-radius: 12px; }
QFrame[surface="tonalCard"] { background: @secondaryContainer; border-radius: 12px; }
QFrame[surface="raisedCard"] { background: @surfaceContainerHigh; border-radius: 12px; }
QPushButton[variant="danger"] {
    background: @error; color: @onError; border: none; border-radius: 20px; padding: 0 24px;
}
QPushButton[variant="danger"]:disabled { background: @surfaceContainerHighest; color: @outline; }
QPushButton#addStaffButton {
    background: @primaryContainer; color: @onPrimaryContainer; border: none; border-radius: 16px;
    min-height: 56px; padding: 0 20px;
}
QToolButton#staffActions::menu-indicator { image: none; width: 0; }
QLabel[inactive="true"] { text-decoration: line-through; }
QLabel#forcedNotice { background: @secondaryContainer; color: @onSecondaryContainer;
    border-radius: 12px; padding: 12px; }
QLabel#pairingCode { color: @onPrimaryContainer; }
QLabel#qrBox { background: white; border: 1px solid @outlineVariant; border-radius: 8px; }
QToolButton#removeEvidence {
    background: rgba(0, 0, 0, 150); border: none; border-radius: 14px; padding: 0;
    min-width: 28px; max-width: 28px; min-height: 28px; max-height: 28px;
}
QLabel[countDifference="over"] { color: #ef6c00; }
QLabel[countDifference="under"] { color: @error; }

/* The focus ring. It comes last and each rule is at least as specific as the look it must show
   through, so the place of the keyboard stays visible on a card, a checked chip, the floating
   button or a control under the pointer alike: 2 px of the primary colour, or of the text
   colour on a surface filled with a strong colour. */
QPushButton:focus, QPushButton:hover:focus, QPushButton[variant="text"]:focus,
QPushButton[variant="chip"]:focus, QPushButton[surface="pressableCard"]:focus {
    outline: none; border: 2px solid @primary; }
QPushButton[variant="chip"]:focus { padding: 0 15px; }
QPushButton[variant="filled"]:focus, QPushButton[variant="tonal"]:focus,
QPushButton[variant="danger"]:focus { border: 3px solid @onSurface; padding: 0 17px; }
QPushButton[variant="danger"]:focus { padding: 0 21px; }
QCheckBox:focus, QRadioButton:focus { border-color: @primary; }
QFrame[surface="card"]:focus { border: 2px solid @primary; }
QPushButton#addStaffButton:focus { border: 2px solid @primary; }
QToolButton:focus, QToolButton:hover:focus, QToolButton:checked:focus { border-color: @primary; }
QToolButton#removeEvidence:focus { border: 2px solid @surfaceContainerLowest; }
QFrame[textRole="notice"] QToolButton:focus { border-color: @inverseOnSurface; }
QTabBar::tab:focus, QTabBar::tab:selected:focus { border-color: @primary; }
)css";

} // namespace

// Covers what the style paints without a rule from the sheet. The colours for every state go in
// first and the disabled ones after them; in the other order the general values would overwrite
// the disabled ones.
QPalette lightPalette()
{
    using namespace scheme;
    QPalette palette;
    // QPalette::All writes to the active, inactive and disabled groups at once, so a window keeps
    // its colours when it loses the focus.
    const auto set = [&palette](QPalette::ColorRole role, const QColor &colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    set(QPalette::Window, QColor(surface));
    set(QPalette::WindowText, QColor(onSurface));
    set(QPalette::Base, QColor(surfaceContainerLowest));
    set(QPalette::AlternateBase, QColor(surfaceContainerLow));
    set(QPalette::Text, QColor(onSurface));
    set(QPalette::PlaceholderText, QColor(onSurfaceVariant));
    set(QPalette::Button, QColor(surfaceContainerLow));
    set(QPalette::ButtonText, QColor(onSurface));
    set(QPalette::BrightText, QColor(onError));
    set(QPalette::Highlight, QColor(primary));
    set(QPalette::HighlightedText, QColor(onPrimary));
    set(QPalette::Link, QColor(primary));
    set(QPalette::LinkVisited, QColor(tertiary));
    set(QPalette::ToolTipBase, QColor(inverseSurface));
    set(QPalette::ToolTipText, QColor(inverseOnSurface));
    set(QPalette::Light, QColor(surfaceContainerLowest));
    set(QPalette::Midlight, QColor(surfaceContainerHigh));
    set(QPalette::Mid, QColor(outlineVariant));
    set(QPalette::Dark, QColor(outline));
    set(QPalette::Shadow, QColor(shadow));
    // Disabled content is the surface's text at 38 %, as everywhere in the scheme.
    const QColor disabled = withAlpha(onSurface, 0.38);
    // The roles for text on windows, in fields and on buttons. PlaceholderText is not among them
    // and keeps its one colour when disabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    // A selection in a disabled widget fades to a pale tint of the text colour in place of the
    // strong primary colour.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(onSurface, 0.12));
    return palette;
}

// Resolved on the first call and kept, since the template and the colours are constants and the
// text cannot differ between calls. Returning it by value costs little, as QString shares its data
// until one copy is changed.
QString applicationStyleSheet()
{
    static const QString sheet = resolveColours(QString::fromUtf8(kStyleSheetTemplate));
    return sheet;
}

// The order matters. Setting a style can reset the palette, so the style goes first; the sheet
// goes last, over the finished style, palette and font. The first three are set through static
// functions, and `app` itself is needed for the sheet.
void applyTheme(QApplication &app)
{
    // Fusion paints from the palette on each platform, while a native style may take colours from
    // the system theme and so leave parts of the scheme unused.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(lightPalette());
    const QString family = loadAppFonts();
    // Starts from the current application font, so weight and other attributes that are not set
    // here stay as they were.
    QFont font = QApplication::font();
    // An empty name means there is no family to ask for: the default family then stays and only
    // the size changes.
    if (!family.isEmpty())
        font.setFamilies({family});
    // A pixel size replaces any point size of the default font and is the unit the sheet uses for
    // its text roles. Widgets whose rules name no font-size, a QLineEdit for example, show their
    // text at this size.
    font.setPixelSize(kBodyPixelSize);
    QApplication::setFont(font);
    app.setStyleSheet(applicationStyleSheet());
}
