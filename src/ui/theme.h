#pragma once

#include <QColor>
#include <QString>

class QApplication;
class QPalette;

// The one light colour scheme of the program: Material 3, "tonal spot" variant, seed colour
// 0xFF6F4E37. The values were computed once with @material/material-color-utilities 0.3.0
// (SchemeTonalSpot(Hct.fromInt(0xFF6F4E37), isDark = false, contrastLevel = 0), each role read
// through MaterialDynamicColors) and are kept here as plain constants; nothing is computed at
// run time. There is no dark scheme: the program looks the same in every system mode.
namespace scheme {
inline constexpr QRgb primary = 0xFF8A5022;
inline constexpr QRgb onPrimary = 0xFFFFFFFF;
inline constexpr QRgb primaryContainer = 0xFFFFDCC6;
inline constexpr QRgb onPrimaryContainer = 0xFF6D390C;
inline constexpr QRgb secondary = 0xFF755845;
inline constexpr QRgb onSecondary = 0xFFFFFFFF;
inline constexpr QRgb secondaryContainer = 0xFFFFDCC6;
inline constexpr QRgb onSecondaryContainer = 0xFF5B412F;
inline constexpr QRgb tertiary = 0xFF5F6135;
inline constexpr QRgb onTertiary = 0xFFFFFFFF;
inline constexpr QRgb tertiaryContainer = 0xFFE5E6AE;
inline constexpr QRgb onTertiaryContainer = 0xFF47491F;
inline constexpr QRgb error = 0xFFBA1A1A;
inline constexpr QRgb onError = 0xFFFFFFFF;
inline constexpr QRgb errorContainer = 0xFFFFDAD6;
inline constexpr QRgb onErrorContainer = 0xFF93000A;
inline constexpr QRgb surface = 0xFFFFF8F5;
inline constexpr QRgb onSurface = 0xFF221A15;
inline constexpr QRgb surfaceVariant = 0xFFF3DED3;
inline constexpr QRgb onSurfaceVariant = 0xFF52443B;
inline constexpr QRgb surfaceDim = 0xFFE7D7CE;
inline constexpr QRgb surfaceBright = 0xFFFFF8F5;
inline constexpr QRgb surfaceContainerLowest = 0xFFFFFFFF;
inline constexpr QRgb surfaceContainerLow = 0xFFFFF1EA;
inline constexpr QRgb surfaceContainer = 0xFFFBEBE2;
inline constexpr QRgb surfaceContainerHigh = 0xFFF6E5DC;
inline constexpr QRgb surfaceContainerHighest = 0xFFF0DFD6;
inline constexpr QRgb outline = 0xFF84746A;
inline constexpr QRgb outlineVariant = 0xFFD7C3B7;
inline constexpr QRgb shadow = 0xFF000000;
inline constexpr QRgb scrim = 0xFF000000;
inline constexpr QRgb inverseSurface = 0xFF382F29;
inline constexpr QRgb inverseOnSurface = 0xFFFEEDE4;
inline constexpr QRgb inversePrimary = 0xFFFFB784;
} // namespace scheme

// Body text size of the whole program, in pixels: readable at arm's length on a counter screen.
inline constexpr int kBodyPixelSize = 15;

// The fixed light palette built from the scheme.
QPalette lightPalette();

// The application style sheet: Material-like buttons (by `ButtonVariant`), text fields, text
// roles, dialogs and menus, every touch target at least 44 pixels high.
QString applicationStyleSheet();

// Loads the program's font, then gives `app` the Fusion style, the light palette, the font
// "Be Vietnam Pro" at the body size and the style sheet. Call once, before any window shows.
void applyTheme(QApplication &app);
