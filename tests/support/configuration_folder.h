#pragma once
// A folder of its own that stands in for the user's configuration folder ($XDG_CONFIG_HOME) of
// a program a test runs; removed with everything in it when the test is done.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class ConfigurationFolder {
 public:
  ConfigurationFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fenlowe-test-XXXXXX");
    path_ = mkdtemp(pattern.data());
  }
  ~ConfigurationFolder() { std::filesystem::remove_all(path_); }
  ConfigurationFolder(const ConfigurationFolder&) = delete;
  ConfigurationFolder& operator=(const ConfigurationFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string settings_file() const { return path_ / "fenlowe" / "fenlowe.conf"; }
  void write_settings(const std::string& text) const { write("fenlowe/fenlowe.conf", text); }
  // Writes `text` to the file at `relative` in the folder, making its folders; answers its path.
  std::string write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};
