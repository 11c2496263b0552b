// The built program as a user starts it: its command line, its environment and its settings
// file. Each run is bounded: a program that has not ended when its time is up is killed, and the
// test fails saying so.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/configuration_folder.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;

constexpr auto time_limit = 10s;

// The program's first search, which starts as soon as its window opens.
const std::string first_search_target = "/s/%E6%AF%92%E6%88%98/1/";

struct ProgramRun {
  bool ended = false;      // by itself, before the time limit and before `stop_when` held
  bool timed_out = false;  // still running when the time limit was up
  int status = -1;         // the exit status when it ended
  std::string output;
  std::string errors;
};

// What would choose a site or a proxy other than as a run says; a run's own settings file and
// display replace those of this process.
const std::vector<std::string> chosen_elsewhere = {"FENLOWE_SITE", "http_proxy",  "HTTP_PROXY",
                                                   "https_proxy",  "HTTPS_PROXY", "no_proxy",
                                                   "NO_PROXY"};

// What would choose a window system: a run without the offscreen one gets only those of them
// that it sets itself.
const std::vector<std::string> window_systems = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

// Runs the program with `arguments` in this process's environment, less what would choose a
// site, a proxy or a settings file, plus `variables`. The run ends when the program ends, when
// `stop_when` holds (the program is then killed), or when the time limit is up (likewise). It
// draws offscreen unless `offscreen` is false.
ProgramRun run_program(
    const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
    const ConfigurationFolder& configuration,
    const std::function<bool()>& stop_when = [] { return false; }, bool offscreen = true) {
  std::vector<std::string> argument_texts = {FENLOWE_PROGRAM};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = variables;
  environment.push_back("XDG_CONFIG_HOME=" + configuration.path().string());
  std::vector<std::string> removed = chosen_elsewhere;
  if (offscreen) {
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
  } else {
    removed.insert(removed.end(), window_systems.begin(), window_systems.end());
  }
  ChildProcess program(argument_texts, environment,
                       {.removed_variables = removed, .errors_apart = true});

  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  // Short waits, so that `stop_when` is looked at again soon.
  bool child_ended = false;
  while (program.started()) {
    child_ended = program.ended_within(20ms);
    if (child_ended || stop_when()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      break;
    }
  }
  const std::optional<int> exit_code = program.exit_code();
  run.ended = child_ended && exit_code.has_value();
  run.status = exit_code.value_or(-1);
  run.output = program.output();
  run.errors = program.errors();
  return run;
}

TEST(Program, HelpVersionAndRefusalsEndItBeforeAnyWindowOpens) {
  ConfigurationFolder configuration;
  const std::string site_expected =
      ": not an http:// or https:// address with a host and an optional port\n";
  const std::string proxy_expected =
      ": not a proxy's host with an optional port (host:port or http://host:port)\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> variables;
    std::string settings;  // the settings file's text; none when empty
    int status;
    std::vector<std::string> output_holds;
    std::string errors;
  };
  const Case cases[] = {
      {"help",
       {"--help"},
       {},
       "",
       0,
       {"Usage: fenlowe [options]\n", "--site <address>", "--proxy <host:port>", "--client <kind>",
        "--client-address <URL>", "[client]"},
       ""},
      {"version", {"--version"}, {}, "", 0, {"fenlowe " FENLOWE_VERSION "\n"}, ""},
      {"a site on the command line",
       {"--site", "ftp://x"},
       {},
       "",
       2,
       {},
       "fenlowe: --site \"ftp://x\"" + site_expected},
      {"a site in the environment",
       {},
       {"FENLOWE_SITE=http://x/path"},
       "",
       2,
       {},
       "fenlowe: FENLOWE_SITE \"http://x/path\"" + site_expected},
      {"a site in the settings file",
       {},
       {},
       "[search]\nsite=http://x:99999\n",
       2,
       {},
       "fenlowe: " + configuration.settings_file() + ": [search] site \"http://x:99999\"" +
           site_expected},
      {"a proxy on the command line",
       {"--site", "http://x", "--proxy", "p:0"},
       {},
       "",
       2,
       {},
       "fenlowe: --proxy \"p:0\"" + proxy_expected},
      {"a proxy in the settings file",
       {"--site", "http://x"},
       {},
       "[network]\nproxy=p/x\n",
       2,
       {},
       "fenlowe: " + configuration.settings_file() + ": [network] proxy \"p/x\"" + proxy_expected},
      {"a proxy in the environment",
       {"--site", "https://x"},
       {"https_proxy=socks5://p:1080"},
       "",
       2,
       {},
       "fenlowe: https_proxy \"socks5://p:1080\"" + proxy_expected},
      {"a download client in the settings file",
       {"--site", "http://x"},
       {},
       "[client]\nkind=vuze\n",
       2,
       {},
       "fenlowe: " + configuration.settings_file() +
           ": [client] kind \"vuze\": not a download client: desktop, qbittorrent, transmission "
           "or aria2\n"},
      {"a download client's address on the command line",
       {"--site", "http://x", "--client", "aria2", "--client-address", "file:///rpc"},
       {},
       "",
       2,
       {},
       "fenlowe: --client-address \"file:///rpc\": not an http:// or https:// address with a "
       "host\n"},
      {"a login inside the client's address, never shown",
       {"--site", "http://x"},
       {},
       "[client]\nkind=qbittorrent\naddress=http://admin:hunter2@127.0.0.1:8080\n",
       2,
       {},
       "fenlowe: " + configuration.settings_file() +
           ": [client] address: a login inside the address is not taken; set user and password "
           "in [client] of the settings file\n"},
      {"an unknown option", {"--bogus"}, {}, "", 2, {}, "fenlowe: Unknown option 'bogus'.\n"},
      {"an argument that is not an option",
       {"stray"},
       {},
       "",
       2,
       {},
       "fenlowe: unexpected argument \"stray\"\n"},
      {"a subcommand after the program's options",
       {"--definition", "demo-gbk", "search", "river"},
       {},
       "",
       2,
       {},
       "fenlowe: unexpected argument \"search\": a subcommand comes first, as in "
       "\"fenlowe search [OPTION]... KEYWORD\"\n"},
  };
  for (const Case& one : cases) {
    configuration.write_settings(one.settings);
    ProgramRun run = run_program(one.arguments, one.variables, configuration);
    EXPECT_FALSE(run.timed_out) << one.name << ": still running after " << time_limit.count()
                                << " s, killed";
    EXPECT_TRUE(run.ended) << one.name;
    EXPECT_EQ(run.status, one.status) << one.name;
    EXPECT_EQ(run.errors, one.errors) << one.name;
    if (one.output_holds.empty()) {
      EXPECT_EQ(run.output, "") << one.name;
    }
    for (const std::string& part : one.output_holds) {
      EXPECT_NE(run.output.find(part), std::string::npos) << one.name << ": " << run.output;
    }
  }
}

TEST(Program, WithoutADisplayItSaysSoOnOneLineAndEndsWithStatusOne) {
  ConfigurationFolder configuration;
  const std::string site = "http://127.0.0.1:" + std::to_string(refused_loopback_port());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> variables;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"no display set",
       {"--site", site},
       {},
       1,
       "fenlowe: cannot open a window: no display (DISPLAY is not set)\n"},
      {"a display nobody serves",
       {"--site", site},
       {"DISPLAY=:64999"},
       1,
       "fenlowe: cannot open a window: could not connect to display :64999\n"},
      {"a window system that is not there",
       {"--site", site},
       {"QT_QPA_PLATFORM=nowhere"},
       1,
       "fenlowe: cannot open a window: Could not find the Qt platform plugin \"nowhere\" in "
       "\"\"\n"},
      // Standard error is no terminal here, so the refusal would show in a window too.
      {"a refused site and no display",
       {"--site", "ftp://x"},
       {},
       2,
       "fenlowe: --site \"ftp://x\": not an http:// or https:// address with a host and an "
       "optional port\n"},
  };
  for (const Case& one : cases) {
    ProgramRun run = run_program(
        one.arguments, one.variables, configuration, [] { return false; }, false);
    EXPECT_FALSE(run.timed_out) << one.name;
    EXPECT_TRUE(run.ended) << one.name << ": " << run.errors;
    EXPECT_EQ(run.status, one.status) << one.name;
    EXPECT_EQ(run.errors, one.errors) << one.name;
  }
}

// `fenlowe` becomes the terminal's part or the window's, beside it in the build folder and under
// libexec/fenlowe installed. Where the part is missing, it says so and ends as the part would
// have on an error.
TEST(Program, SaysWhichOfItsPartsItCannotFind) {
  ConfigurationFolder configuration;
  const std::filesystem::path alone = configuration.path() / "bin" / "fenlowe";
  std::filesystem::create_directories(alone.parent_path());
  std::filesystem::copy_file(FENLOWE_PROGRAM, alone);
  const std::string parts = (configuration.path() / "bin" / "../libexec/fenlowe/").string();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {{},
       1,
       "fenlowe: cannot open a window: " + parts + "fenlowe-window: No such file or directory\n"},
      {{"search", "x"},
       2,
       "fenlowe: cannot run a subcommand: " + parts +
           "fenlowe-terminal: No such file or directory\n"},
  };
  for (const Case& one : cases) {
    std::vector<std::string> arguments = {alone.string()};
    arguments.insert(arguments.end(), one.arguments.begin(), one.arguments.end());
    ChildProcess program(arguments, {}, {.removed_variables = {}, .errors_apart = true});
    ASSERT_TRUE(program.ended_within(time_limit)) << program.how_it_ended();
    EXPECT_EQ(program.exit_code(), one.status) << one.errors;
    EXPECT_EQ(program.errors(), one.errors);
  }
}

TEST(Program, WarnsOfEachSettingItDoesNotReadAndStartsAllTheSame) {
  LoopbackHttpServer site(answer_with(http_response(200, {}, "<ul></ul>")));
  ConfigurationFolder configuration;
  configuration.write_settings("proxy=nowhere:1\n[search]\nsite=" + site.base_address() +
                               "\nsitee=http://x\n[network]\nsite=http://y\n[client]\n"
                               "kind=transmission\n");
  ProgramRun run = run_program({}, {}, configuration, [&] { return !site.requests().empty(); });
  EXPECT_FALSE(run.ended) << "ended with " << run.status << ": " << run.errors;
  ASSERT_EQ(site.requests().size(), 1u) << run.errors;
  EXPECT_EQ(site.requests()[0].request_line(), "GET " + first_search_target + " HTTP/1.1");
  std::vector<std::string> warnings;
  std::istringstream lines(run.errors);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("fenlowe: warning: ")) warnings.push_back(line);
  }
  const std::string file = configuration.settings_file();
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "fenlowe: warning: " + file +
                              ": [network] site: ignored here; it belongs in group [search]",
                          "fenlowe: warning: " + file + ": [search] sitee: unknown key, ignored",
                          "fenlowe: warning: " + file +
                              ": proxy (in no group): ignored here; it belongs in group [network]",
                      }));
}

// `text` with "{site}" and "{proxy}" replaced by the addresses of a run's site and proxy.
std::string filled(std::string text, const std::string& site, const std::string& proxy) {
  for (const auto& [mark, address] : {std::pair{"{site}", site}, std::pair{"{proxy}", proxy}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, std::string_view(mark).size(), address);
    }
  }
  return text;
}

std::vector<std::string> filled(std::vector<std::string> texts, const std::string& site,
                                const std::string& proxy) {
  for (std::string& text : texts) text = filled(text, site, proxy);
  return texts;
}

TEST(Program, SearchesTheSiteFromEachSourceThroughTheProxyFromEachSource) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> variables;
    std::string settings;
    bool through_proxy;
  };
  const Case cases[] = {
      {"site on the command line", {"--site", "{site}"}, {}, "", false},
      {"site in the environment", {}, {"FENLOWE_SITE={site}"}, "", false},
      {"site in the settings file", {}, {}, "[search]\nsite={site}\n", false},
      {"proxy on the command line", {"--site", "{site}", "--proxy", "{proxy}"}, {}, "", true},
      {"proxy in the settings file", {"--site", "{site}"}, {}, "[network]\nproxy={proxy}\n", true},
      {"proxy in the environment", {"--site", "{site}"}, {"http_proxy=http://{proxy}/"}, "", true},
      {"the site's host exempt from the environment's proxy",
       {"--site", "{site}"},
       {"http_proxy={proxy}", "no_proxy=localhost,127.0.0.1"},
       "",
       false},
  };
  for (const Case& one : cases) {
    LoopbackHttpServer site(answer_with(http_response(200, {}, "<ul></ul>")));
    ForwardingProxy proxy;
    const std::string site_address = site.base_address();
    ConfigurationFolder configuration;
    configuration.write_settings(filled(one.settings, site_address, proxy.address()));

    ProgramRun run = run_program(filled(one.arguments, site_address, proxy.address()),
                                 filled(one.variables, site_address, proxy.address()),
                                 configuration, [&] { return !site.requests().empty(); });

    EXPECT_FALSE(run.timed_out) << one.name << ": no search reached the site within "
                                << time_limit.count() << " s";
    EXPECT_FALSE(run.ended) << one.name << ": ended with " << run.status << ": " << run.errors;
    std::vector<std::string> site_lines;
    for (const RecordedRequest& request : site.requests()) {
      site_lines.push_back(request.request_line());
    }
    EXPECT_EQ(site_lines, std::vector<std::string>{"GET " + first_search_target + " HTTP/1.1"})
        << one.name;
    std::vector<std::string> proxy_lines;
    if (one.through_proxy) {
      proxy_lines.push_back("GET " + site_address + first_search_target + " HTTP/1.1");
    }
    EXPECT_EQ(proxy.request_lines(), proxy_lines) << one.name;
  }
}

}  // namespace
