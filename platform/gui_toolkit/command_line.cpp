/*
 * Wraps Qt's command line parser and INI settings reader for callers that work in std::string.
 * Each parse or help call builds a fresh parser from the option list. The settings functions open
 * the file again for every lookup.
 */
#include "platform/gui_toolkit/command_line.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QStringList>

namespace {

void add_options(QCommandLineParser& parser, const std::vector<CommandLineOption>& options) {
  for (const CommandLineOption& option : options) {
    QStringList names;
    for (const std::string& name : option.names) names << QString::fromStdString(name);
    // Every name becomes an alias of one option; a non-empty value name makes the option take a
    // value.
    parser.addOption(QCommandLineOption(names, QString::fromStdString(option.description),
                                        QString::fromStdString(option.value_name)));
  }
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv,
                                     const std::vector<CommandLineOption>& options,
                                     std::size_t arguments_taken) {
  QStringList arguments;
  // Arguments are decoded with the local 8-bit encoding. argv[0] is kept because the parser treats
  // the first argument as the program's name and skips it.
  for (int index = 0; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
  QCommandLineParser parser;
  add_options(parser, options);
  ParsedCommandLine parsed;
  if (!parser.parse(arguments)) {
    parsed.error = parser.errorText().toStdString();
    return parsed;
  }
  const QStringList positional = parser.positionalArguments();
  // With arguments_taken 1 and the non-option arguments "a" and "b", the error names "b", the
  // first one past the limit.
  if (static_cast<std::size_t>(positional.size()) > arguments_taken) {
    parsed.error = "unexpected argument \"" +
                   positional.at(static_cast<qsizetype>(arguments_taken)).toStdString() + "\"";
    return parsed;
  }
  for (const QString& argument : positional) parsed.arguments.push_back(argument.toStdString());
  for (const CommandLineOption& option : options) {
    // isSet and value accept any of the option's names; the last name is the key stored in given.
    QString name = QString::fromStdString(option.names.back());
    if (parser.isSet(name)) parsed.given[option.names.back()] = parser.value(name).toStdString();
  }
  return parsed;
}

std::string command_line_help(const std::string& program, const std::string& description,
                              const std::vector<CommandLineOption>& options,
                              const std::string& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromStdString(description));
  add_options(parser, options);
  if (!arguments.empty()) parser.addPositionalArgument(QString::fromStdString(arguments), {});
  // The parser takes the program's name from the application object, which the window makes
  // later; until then it writes a placeholder.
  return parser.helpText()
      .replace(QStringLiteral("<executable_name>"), QString::fromStdString(program))
      .toStdString();
}

std::optional<std::string> settings_value(const std::string& path, const std::string& key) {
  // A missing file reads as empty, so lookups give none or no keys instead of failing.
  QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  QVariant value = settings.value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  // QSettings reads an unquoted value holding commas as a list, so "a,b" comes back as "a, b".
  if (value.typeId() == QMetaType::QStringList) {
    return value.toStringList().join(QStringLiteral(", ")).toStdString();
  }
  return value.toString().toStdString();
}

std::vector<std::string> settings_keys(const std::string& path) {
  QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  std::vector<std::string> keys;
  for (const QString& key : settings.allKeys()) keys.push_back(key.toStdString());
  return keys;
}
