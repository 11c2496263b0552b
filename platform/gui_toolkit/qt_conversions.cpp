/*
 * Converts between the controls' GBK text and Qt's UTF-16 strings, and turns the toolkit's font,
 * colour and alignment values into Qt's. Font families pass through one name mapping, so a GBK
 * family name resolves the same way wherever a font is built.
 */
#include "platform/gui_toolkit/qt_conversions.h"

#include <algorithm>
#include <string>

#include "platform/code_page_converter/wide_char_conversion.h"

QString qt_text(const Text& gbk) {
  // c_str() makes the conversion stop at the first NUL byte, so "ab\0cd" gives "ab".
  const std::u16string units = multibyte_to_wide(std::string_view(gbk.c_str()), CP_GBK);
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

Text gbk_text(const QString& text) {
  return wide_to_multibyte(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())),
                           CP_GBK);
}

namespace {

QString mapped_family(const Text& family) {
  QString name = qt_text(family);
  if (name == u"宋体") return QStringLiteral("Noto Serif CJK SC");
  if (name == u"黑体" || name == u"微软雅黑") return QStringLiteral("Noto Sans CJK SC");
  return name;
}

}  // namespace

QFont default_gui_font() {
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  return font;
}

QFont qt_font(const FontChoice& choice) {
  if (choice.family.empty()) return default_gui_font();
  const QString family = mapped_family(choice.family);
  QFont font(family);
  font.setFamilies({family});
  font.setPixelSize(choice.character_height);
  // Weights outside 1 to 1000 are pulled to the nearest end: 0 becomes 1, 1200 becomes 1000.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(choice.weight, 1, 1000)));
  font.setUnderline(choice.underline);
  return font;
}

QColor qt_colour(int colour) {
  // Example: 255 + 256 * 128 gives red 255, green 128, blue 0; bits above the lowest 24 are
  // dropped.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

Qt::Alignment qt_alignment(TextAlignment alignment) {
  return (alignment == TextAlignment::centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}
