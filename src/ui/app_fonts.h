#pragma once

#include <QString>

// Registers the Be Vietnam Pro weights compiled into the program and returns the family
// name they share, or an empty text when none could be loaded.
QString loadAppFonts();
