// `fenlowe search` and `fenlowe magnet` run as programs, with no display, against the demo site on
// loopback: both of its layouts, each format, each exit status, the page saved as it came, the
// mirrors, and the choice of a definition by option, variable and settings file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "demo-site/gbk_layout.h"
#include "demo-site/site_content.h"
#include "tests/support/child_process.h"
#include "tests/support/configuration_folder.h"
#include "tests/support/demo_gbk_rows.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_demo_site.h"

namespace {

using namespace std::chrono_literals;

// Keyword every run searches for; the expected rows are derived from it through the demo site's
// own content functions.
const std::string du_zhan = "毒战";

// One finished run; status stays -1 when the program gave no exit code, and output and errors hold
// standard output and standard error kept apart.
struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// What would choose a site, a proxy, a definition or a display other than as a run says.
const std::vector<std::string> chosen_elsewhere = {
    "FENLOWE_SITE", "FENLOWE_DEFINITION", "http_proxy",     "HTTP_PROXY",
    "https_proxy",  "HTTPS_PROXY",        "no_proxy",       "NO_PROXY",
    "DISPLAY",      "WAYLAND_DISPLAY",    "QT_QPA_PLATFORM"};

// Runs the built program as a child with the variables in chosen_elsewhere removed, so only the
// arguments and the variables passed here pick the site, definition, proxy and display.
ProgramRun run_fenlowe(const std::vector<std::string>& arguments,
                       const ConfigurationFolder& configuration,
                       std::vector<std::string> variables = {}) {
  // The program's path goes first, as argv[0].
  std::vector<std::string> argument_texts = {FENLOWE_PROGRAM};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  // Points the settings and user definitions at the test's folder, so nothing from the real user's
  // configuration is read.
  variables.push_back("XDG_CONFIG_HOME=" + configuration.path().string());
  ChildProcess program(argument_texts, variables,
                       {.removed_variables = chosen_elsewhere, .errors_apart = true});
  ProgramRun run;
  // A run past 20 seconds fails the test but still returns, with whatever status and output were
  // gathered.
  EXPECT_TRUE(program.ended_within(20s)) << program.how_it_ended();
  run.status = program.exit_code().value_or(-1);
  run.output = program.output();
  run.errors = program.errors();
  return run;
}

// A loopback port with no listener, so each connection is refused at once.
std::string refused_address() {
  return "http://127.0.0.1:" + std::to_string(refused_loopback_port());
}

// Whole file as raw bytes, with no newline translation, so saved pages compare byte for byte.
std::string file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Text of an installed definition from SHIPPED_SITES_DIR.
std::string shipped_definition(const std::string& name) {
  return file_bytes(std::string(SHIPPED_SITES_DIR) + "/" + name + ".toml");
}

// demo-gbk with other addresses.
std::string demo_gbk_at(const std::vector<std::string>& addresses) {
  std::string text = shipped_definition("demo-gbk");
  std::string listed;
  for (const std::string& address : addresses)
    listed += (listed.empty() ? "\"" : ", \"") + address + "\"";
  // Replaces from the first "addresses = " up to, not including, its newline, so the line is
  // swapped whole and the rest of the file stays as shipped.
  const std::size_t line = text.find("addresses = ");
  text.replace(line, text.find('\n', line) - line, "addresses = [" + listed + "]");
  return text;
}

// Expected output of the built-in layout: a two-column header, then each hit's title and its
// detail link site/d/<info hash>/.
std::string built_in_tsv(const std::string& keyword, int page, const std::string& site) {
  std::string tsv = "title\tlink\n";
  for (int index = 0; index < hit_count(keyword, page); ++index) {
    tsv += hit_title(keyword, page, index) + "\t" + site + "/d/" +
           hit_info_hash(keyword, page, index) + "/\n";
  }
  return tsv;
}

// Expected output of the GBK layout: seven columns, filled from the same rows the window test
// checks.
std::string gbk_tsv(const std::string& keyword, int page, const std::string& site) {
  std::string tsv = "title\tlink\tsize\tdate\tseeders\tleechers\tmagnet\n";
  for (const DemoGbkRow& row : demo_gbk_rows(keyword, page, site)) {
    tsv += row.title + "\t" + row.link + "\t" + row.size + "\t" + row.date + "\t" + row.seeders +
           "\t" + row.leechers + "\t" + row.magnet + "\n";
  }
  return tsv;
}

// One run of the program and what it should give.
struct RunCase {
  // Printed with each failed check to tell the cases apart.
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string output;
  // The whole of standard error, compared exactly.
  std::string errors;
};

// Each case is a separate run sharing one configuration folder; output and errors are compared
// whole.
void expect_runs(const std::vector<RunCase>& cases, const ConfigurationFolder& configuration) {
  for (const RunCase& one : cases) {
    ProgramRun run = run_fenlowe(one.arguments, configuration);
    EXPECT_EQ(run.status, one.status) << one.name << "\n" << run.errors;
    EXPECT_EQ(run.output, one.output) << one.name;
    EXPECT_EQ(run.errors, one.errors) << one.name;
  }
}

TEST(TerminalSearch, PrintsEachLayoutsRowsWithGrepsExitStatuses) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  const std::string site = demo.address();
  // Every request gets a 404 whose body looks like a hit, so the empty output shows that an error
  // page is not read for rows.
  LoopbackHttpServer missing(
      answer_with(http_response(404, {}, "<a href=\"/d/1\">x</a></li><li>")));
  // One page past the last result page, which has no hits.
  const int past_the_last = result_page_count(du_zhan) + 1;
  // Exit statuses follow grep: 0 when rows were printed, 1 when none, 2 on any error; with no hits
  // the header or an empty array is still printed.
  expect_runs(
      {
          {"built-in layout",
           {"search", "--site", site, du_zhan},
           0,
           built_in_tsv(du_zhan, 1, site),
           ""},
          {"built-in layout, page 2",
           {"search", "--page", "2", "--site", site, du_zhan},
           0,
           built_in_tsv(du_zhan, 2, site),
           ""},
          {"GBK layout",
           {"search", "--definition", "demo-gbk", "--site", site, du_zhan},
           0,
           gbk_tsv(du_zhan, 1, site),
           ""},
          {"no hits",
           {"search", "--site", site, "--page", std::to_string(past_the_last), du_zhan},
           1,
           "title\tlink\n",
           ""},
          {"no hits, json",
           {"search", "--definition", "demo-gbk", "--site", site, "--format", "json", "--page",
            std::to_string(past_the_last), du_zhan},
           1,
           "[]\n",
           ""},
          {"an error status",
           {"search", "--site", missing.base_address(), du_zhan},
           2,
           "",
           "fenlowe: 获取失败，站点返回错误（404）\n"},
          {"nothing listens",
           {"search", "--site", refused_address(), du_zhan},
           2,
           "",
           "fenlowe: 获取失败，无法连接 127.0.0.1\n"},
          {"an empty keyword",
           {"search", "--site", site, " "},
           2,
           "",
           "fenlowe: 请输入关键词后再搜索\n"},
          {"no keyword", {"search", "--site", site}, 2, "", "fenlowe: search takes one KEYWORD\n"},
          {"a page that is no number",
           {"search", "--page", "0", du_zhan},
           2,
           "",
           "fenlowe: --page \"0\": not a page number (1, 2, ...)\n"},
          {"an unknown format",
           {"search", "--format", "csv", du_zhan},
           2,
           "",
           "fenlowe: --format \"csv\": not tsv or json\n"},
      },
      configuration);
}

TEST(TerminalSearch, JsonHoldsAnObjectPerRowKeyedByGroupName) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  ProgramRun run = run_fenlowe(
      {"search", "--definition", "demo-gbk", "--site", demo.address(), "--format", "json", du_zhan},
      configuration);
  ASSERT_EQ(run.status, 0) << run.errors;
  // Output that is not JSON makes parse throw and fails the test.
  const nlohmann::json rows = nlohmann::json::parse(run.output);
  const std::vector<DemoGbkRow> expected = demo_gbk_rows(du_zhan, 1, demo.address());
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const nlohmann::json& row = rows[index];
    // Exactly seven keys per object, one per named group, with nothing added.
    EXPECT_EQ(row.size(), 7U);
    EXPECT_EQ(row["title"], expected[index].title);
    EXPECT_EQ(row["link"], expected[index].link);
    EXPECT_EQ(row["size"], expected[index].size);
    EXPECT_EQ(row["date"], expected[index].date);
    EXPECT_EQ(row["seeders"], expected[index].seeders);
    EXPECT_EQ(row["leechers"], expected[index].leechers);
    EXPECT_EQ(row["magnet"], expected[index].magnet);
  }
}

TEST(TerminalSearch, SavesThePageExactlyAsTheSiteSentIt) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  const std::string saved = (configuration.path() / "page.html").string();
  struct Case {
    std::vector<std::string> definition;
    std::string body;  // what the site sends
  };
  // The built-in layout's result page and the GBK layout's first result page; each is compared
  // byte for byte with what was saved, so the GBK bytes must be kept as sent.
  const Case cases[] = {
      {{}, site_page("/s/%E6%AF%92%E6%88%98/1/", demo.address()).body},
      {{"--definition", "demo-gbk"}, gbk_layout_page(gbk_result_target(du_zhan, 1)).body},
  };
  // The same path serves both cases; the second run writes over the first file.
  for (const Case& one : cases) {
    std::vector<std::string> arguments = {"search", "--save-page", saved, "--site", demo.address()};
    arguments.insert(arguments.end(), one.definition.begin(), one.definition.end());
    arguments.push_back(du_zhan);
    ProgramRun run = run_fenlowe(arguments, configuration);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(file_bytes(saved), one.body);
  }
}

TEST(TerminalSearch, SavesThePageOfAnErrorStatusButNoneWhenNothingCame) {
  ConfigurationFolder configuration;
  const std::string saved = (configuration.path() / "page.html").string();
  LoopbackHttpServer missing(answer_with(http_response(404, {}, "<p>gone</p>")));
  ProgramRun failed = run_fenlowe(
      {"search", "--save-page", saved, "--site", missing.base_address(), du_zhan}, configuration);
  EXPECT_EQ(failed.status, 2);
  // The body of an error status is still saved.
  EXPECT_EQ(file_bytes(saved), "<p>gone</p>") << "the page may tell why the site refused";

  // Nothing to save: no answer, or one that broke off half way.
  RunningDemoSite demo;
  // The file is removed before each run, so its absence afterwards is about that run only.
  for (const std::string& site : {refused_address(), demo.address()}) {
    std::filesystem::remove(saved);
    ProgramRun none =
        run_fenlowe({"search", "--save-page", saved, "--site", site, "断线"}, configuration);
    EXPECT_EQ(none.status, 2) << site;
    EXPECT_FALSE(std::filesystem::exists(saved)) << site << "\n" << none.errors;
  }
}

TEST(TerminalSearch, GoesOnToTheMirrorAndSaysWhichAnswered) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  // The refused address is first and the demo second, as a definition file in the test's folder.
  const std::string file =
      configuration.write("mirrors.toml", demo_gbk_at({refused_address(), demo.address()}));
  // --definition also takes a file path; without --site the file's own addresses are tried in
  // order.
  ProgramRun run = run_fenlowe({"search", "--definition", file, du_zhan}, configuration);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, gbk_tsv(du_zhan, 1, demo.address()));
  // Rows go to standard output; the notice on standard error names the mirror that answered.
  EXPECT_EQ(run.errors, "fenlowe: 已改用镜像 " + demo.address() + "\n");

  // --site replaces the definition's addresses, mirrors and all.
  ProgramRun chosen = run_fenlowe(
      {"search", "--definition", file, "--site", refused_address(), du_zhan}, configuration);
  // Only the refused address is tried, so the run ends with status 2.
  EXPECT_EQ(chosen.status, 2);
  EXPECT_EQ(chosen.errors, "fenlowe: 获取失败，无法连接 127.0.0.1\n");
}

TEST(TerminalMagnet, PrintsTheDetailPagesLinkAlone) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  // Info hash of the first hit on page 1.
  const std::string hash = hit_info_hash(du_zhan, 1, 0);
  // demo-gbk reads the link in each row; this one reads it on the detail page instead.
  std::string detail_reader = demo_gbk_at({demo.address()});
  // Exact text of the named group in the shipped row pattern; the replacement drops the name, so
  // rows carry no magnet.
  const std::string row_magnet = "(?<magnet>magnet:\\?[^\"]*)";
  detail_reader.replace(detail_reader.find(row_magnet), row_magnet.size(), "magnet:\\?[^\"]*");
  // An added magnet table reads the link from the detail page's href instead.
  detail_reader += "\n[magnet]\npattern = 'href=\"(?<magnet>magnet:\\?[^\"]+)\"'\n";
  const std::string detail_file = configuration.write("detail.toml", detail_reader);
  const std::string saved = (configuration.path() / "detail.html").string();
  // Answers every request with a 404.
  LoopbackHttpServer missing(answer_with(http_response(404)));

  // A page without a link ends with 1 and no message; an error status ends with 2.
  expect_runs(
      {
          // As the page writes it, which is the link the window opens.
          {"built-in layout",
           {"magnet", demo.address() + "/d/" + hash + "/"},
           0,
           magnet_link_for(hash) + "\n",
           ""},
          {"GBK layout, read on the detail page",
           {"magnet", "--definition", detail_file, "--save-page", saved,
            demo.address() + "/gbk/detail.php?hash=" + hash},
           0,
           gbk_hit(du_zhan, 1, 0).magnet + "\n",
           ""},
          {"a page without a link", {"magnet", demo.address() + "/"}, 1, "", ""},
          {"an error status",
           {"magnet", missing.base_address() + "/d/x/"},
           2,
           "",
           "fenlowe: 解析失败，站点返回错误（404）\n"},
          {"a definition that reads links in its rows",
           {"magnet", "--definition", "demo-gbk", demo.address() + "/gbk/detail.php?hash=" + hash},
           2,
           "",
           "fenlowe: 此站点定义从结果行取磁力链接，请看 fenlowe search 的 magnet 列\n"},
      },
      configuration);
  // The detail page is saved exactly as the site served it.
  EXPECT_EQ(file_bytes(saved), gbk_layout_page("/gbk/detail.php?hash=" + hash).body);
}

// A subcommand starts without the window's libraries: no toolkit, no fonts, no window system. The
// dynamic loader's own trace of each run names every library it loads.
TEST(TerminalSearch, LoadsNoLibraryOfTheWindow) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  // The loader writes its trace here, adding the process ID to the file name.
  const std::filesystem::path trace = configuration.path() / "loader-trace";
  const std::vector<std::vector<std::string>> runs = {
      {"search", "--site", demo.address(), du_zhan},
      {"search", "--definition", "demo-gbk", "--site", demo.address(), du_zhan},
      {"magnet", demo.address() + "/d/" + hit_info_hash(du_zhan, 1, 0) + "/"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    // Label such as "search --site" shown with each failure.
    const std::string name = arguments.front() + " " + arguments[1];
    ProgramRun run = run_fenlowe(arguments, configuration,
                                 {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + trace.string()});
    EXPECT_EQ(run.status, 0) << name << "\n" << run.errors;
    // The loader writes its trace to "loader-trace.PID".
    std::string loaded;
    // Every trace file is read and then removed, so the next run reads only its own.
    for (const auto& entry : std::filesystem::directory_iterator(configuration.path())) {
      if (entry.path().filename().string().starts_with("loader-trace")) {
        loaded += file_bytes(entry.path());
        std::filesystem::remove(entry.path());
      }
    }
    // libcurl in the trace proves it was written, so the checks for absent libraries below are not
    // passed by an empty trace.
    EXPECT_NE(loaded.find("libcurl.so"), std::string::npos) << name << ": no trace of the loader";
    // libQt6 as a prefix matches any Qt 6 module.
    for (const char* library : {"libQt6", "libfontconfig.so", "libxcb.so"}) {
      EXPECT_EQ(loaded.find(library), std::string::npos) << name << " loads " << library;
    }
  }
}

}  // namespace

namespace {

TEST(DefinitionChoice, TheFirstSourceSetWinsAndAnUnusableOneEndsTheProgram) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  const std::string site = demo.address();
  const std::string gbk_rows = gbk_tsv(du_zhan, 1, site);
  const std::string built_in_rows = built_in_tsv(du_zhan, 1, site);
  // Its key is not spelled addresses, so the reader reports the required key missing at the file's
  // start.
  const std::string broken = configuration.write("broken.toml", "name = \"x\"\nadresses = []\n");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> variables;
    std::string settings;  // [search] definition; none when empty
    int status;
    std::string output;
    // Only the beginning is checked, since the rest of the message may vary.
    std::string errors_start;
  };
  // The option wins over the variable, which wins over the settings file; an empty variable falls
  // through to the file, and an unknown name ends the program even when the file names a usable
  // one.
  const Case cases[] = {
      {"none chosen", {"search", "--site", site, du_zhan}, {}, "", 0, built_in_rows, ""},
      {"option",
       {"search", "--definition", "demo-gbk", "--site", site, du_zhan},
       {},
       "",
       0,
       gbk_rows,
       ""},
      {"variable",
       {"search", "--site", site, du_zhan},
       {"FENLOWE_DEFINITION=demo-gbk"},
       "",
       0,
       gbk_rows,
       ""},
      {"settings file", {"search", "--site", site, du_zhan}, {}, "demo-gbk", 0, gbk_rows, ""},
      {"the option over the others",
       {"search", "--definition", "demo-gbk", "--site", site, du_zhan},
       {"FENLOWE_DEFINITION=nowhere"},
       "nowhere",
       0,
       gbk_rows,
       ""},
      {"an empty variable counts as none",
       {"search", "--site", site, du_zhan},
       {"FENLOWE_DEFINITION="},
       "demo-gbk",
       0,
       gbk_rows,
       ""},
      {"a name with no definition",
       {"search", "--site", site, du_zhan},
       {"FENLOWE_DEFINITION=nowhere"},
       "demo-gbk",
       2,
       "",
       "fenlowe: FENLOWE_DEFINITION \"nowhere\": no definition of that name in "},
      {"a definition that is refused",
       {"search", "--definition", broken, du_zhan},
       {},
       "",
       2,
       "",
       "fenlowe: " + broken + ":1:1: missing key \"addresses\"\n"},
      {"refused before the window would open",
       {"--definition", broken},
       {},
       "",
       2,
       "",
       "fenlowe: " + broken + ":1:1: missing key \"addresses\"\n"},
  };
  for (const Case& one : cases) {
    // A folder per case, so one case's settings file cannot reach the next.
    ConfigurationFolder own;
    if (!one.settings.empty()) {
      own.write("fenlowe/fenlowe.conf", "[search]\ndefinition=" + one.settings + "\n");
    }
    ProgramRun run = run_fenlowe(one.arguments, own, one.variables);
    EXPECT_EQ(run.status, one.status) << one.name << "\n" << run.errors;
    EXPECT_EQ(run.output, one.output) << one.name;
    EXPECT_TRUE(run.errors.starts_with(one.errors_start)) << one.name << "\n" << run.errors;
    // An empty start means standard error must be wholly empty.
    if (one.errors_start.empty()) {
      EXPECT_EQ(run.errors, "") << one.name;
    }
    // Each refusal is reported in exactly one line.
    if (one.status == 2) {
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << one.name;
    }
  }
}

TEST(DefinitionChoice, AUsersDefinitionHidesAnInstalledOneOfTheSameName) {
  RunningDemoSite demo;
  ConfigurationFolder configuration;
  const std::string refused = refused_address();
  // The user's demo-gbk tries the refused address first, so the mirror notice shows it was used
  // instead of the installed file.
  configuration.write("fenlowe/sites/demo-gbk.toml", demo_gbk_at({refused, demo.address()}));
  configuration.write("fenlowe/sites/mine.toml", demo_gbk_at({demo.address()}));
  ProgramRun run = run_fenlowe({"search", "--definition", "demo-gbk", du_zhan}, configuration);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "fenlowe: 已改用镜像 " + demo.address() + "\n");

  // Each definition is listed as name, title and first address, separated by tabs, with the
  // built-in layout listed too.
  ProgramRun listing = run_fenlowe({"--list-definitions"}, configuration);
  EXPECT_EQ(listing.status, 0) << listing.errors;
  EXPECT_NE(listing.output.find("built-in\t"), std::string::npos) << listing.output;
  // demo-gbk shows the user's first address, the refused one.
  EXPECT_NE(listing.output.find("demo-gbk\t演示站（GBK）\t" + refused + "\n"), std::string::npos)
      << listing.output;
  EXPECT_NE(listing.output.find("mine\t演示站（GBK）\t" + demo.address() + "\n"), std::string::npos)
      << listing.output;
}

}  // namespace
