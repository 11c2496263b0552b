#include "platform/gui_toolkit/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/threads/program_end.h"

bool use_chinese_qt_texts() {
  // The application reads from the translator for as long as the program runs.
  static QTranslator& translator = never_destroyed<QTranslator>();
  if (!translator.isEmpty()) return true;
  if (!translator.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(&translator);
}
