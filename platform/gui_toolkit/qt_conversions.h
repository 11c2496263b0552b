#pragma once
// The GUI toolkit's plain values in Qt's terms. This is the one place in the toolkit that converts
// the window's text: the platform's controls hold GBK, Qt holds UTF-16. The command line and the
// settings file, in the locale's encoding and UTF-8, never meet GBK or Qt: the program reads them
// without the toolkit.

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/gui_toolkit/window_layout.h"
#include "text/types.h"

// A Text ends at its first NUL byte.
QString qt_text(const Text& gbk);
Text gbk_text(const QString& text);

// The family names of the Chinese system fonts are not present on every machine, so each maps to
// a simplified-Chinese face of the same kind; the default GUI font is one of those faces too.
QFont qt_font(const FontChoice& font);
QFont default_gui_font();

// Colour as red + 256 * green + 65536 * blue, each component from 0 to 255.
QColor qt_colour(int colour);

Qt::Alignment qt_alignment(TextAlignment alignment);
