/*
 * Checks choose_site, which turns every source of the search site and proxy into a SiteChoice
 * holding the site, the proxy and a refusal message. The sources are command-line options, an
 * environment map, settings-file values and the build's site. Also checks settings_file_path,
 * which finds the settings file from the environment. Cases name only the sources they set;
 * expect_choices fills in the rest and compares a one-line description of the result. In every
 * refusal case, site and proxy are expected empty.
 */
#include "app/site_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string settings_file = "/home/u/.config/fenlowe/fenlowe.conf";
const std::string built_in = "http://127.0.0.1:47321";
// Suffix that every site refusal ends with, after the source's name and the quoted value.
const std::string site_expected =
    ": not an http:// or https:// address with a host and an optional port";
const std::string proxy_expected =
    ": not a proxy's host with an optional port (host:port or http://host:port)";

// Puts all three fields in one string, so a mismatch prints the whole choice at once.
std::string described(const SiteChoice& choice) {
  return "site [" + choice.site + "] proxy [" + choice.proxy + "] refusal [" + choice.refusal + "]";
}

struct Case {
  const char* name;
  SiteSources sources;
  SiteChoice expected;
};

// Every case shares the settings file path, and also the build's site unless the case sets its
// own. That way each case states only what it varies.
void expect_choices(const std::vector<Case>& cases) {
  for (const Case& one : cases) {
    SiteSources sources = one.sources;
    sources.settings_file = settings_file;
    if (sources.built_in_site.empty()) sources.built_in_site = built_in;
    EXPECT_EQ(described(choose_site(sources)), described(one.expected)) << one.name;
  }
}

// A case for each of `values` given on the command line as `option`, which names it refused as
// `expected`.
std::vector<Case> command_line_refusals(std::optional<std::string> SiteSources::*option,
                                        const std::string& option_name,
                                        const std::vector<std::string>& values,
                                        const std::string& expected) {
  std::vector<Case> cases;
  for (const std::string& value : values) {
    Case one{value.c_str(), {}, {.refusal = option_name + " \"" + value + "\"" + expected}};
    // The member pointer picks which option the value fills, so one helper serves both --site and
    // --proxy.
    one.sources.*option = value;
    cases.push_back(one);
  }
  return cases;
}

TEST(SiteChoice, TheSiteComesFromTheHighestSourceThatIsSet) {
  // The site is taken from the command line, then FENLOWE_SITE, then the settings file, then the
  // build. An empty value counts as unset, and only the winning value is checked. One trailing
  // slash is dropped. Only the scheme is lowered; the host keeps its case.
  expect_choices({
      {"nothing set: the build's site", {}, {.site = built_in}},
      {"the command line over everything",
       {.site_option = "http://a.example",
        .environment = {{"FENLOWE_SITE", "http://b.example"}},
        .settings_site = "http://c.example"},
       {.site = "http://a.example"}},
      {"the environment over the settings file",
       {.environment = {{"FENLOWE_SITE", "http://b.example"}}, .settings_site = "http://c.example"},
       {.site = "http://b.example"}},
      {"the settings file over the build",
       {.settings_site = "https://c.example:8443"},
       {.site = "https://c.example:8443"}},
      {"an empty variable and an empty setting count as not set",
       {.environment = {{"FENLOWE_SITE", ""}}, .settings_site = ""},
       {.site = built_in}},
      {"an unusable value below the one that wins does not matter",
       {.site_option = "http://a.example",
        .environment = {{"FENLOWE_SITE", "ftp://b"}},
        .settings_site = "c d"},
       {.site = "http://a.example"}},
      {"one trailing slash dropped",
       {.site_option = "http://a.example/"},
       {.site = "http://a.example"}},
      {"the scheme in capitals",
       {.site_option = "HTTPS://A.example:443"},
       {.site = "https://A.example:443"}},
      {"the highest port",
       {.site_option = "http://10.0.0.1:65535"},
       {.site = "http://10.0.0.1:65535"}},
      {"a dash and an underscore in the host, the lowest port",
       {.site_option = "http://my-site_1:1"},
       {.site = "http://my-site_1:1"}},
  });
}

TEST(SiteChoice, AnUnusableSiteIsRefusedNamingTheValueAndWhereItCameFrom) {
  const std::vector<std::string> unusable = {"ftp://x",        "127.0.0.1:47321", "http://",
                                             "http://:80",     "http://x/s/",     "http://x//",
                                             "http://x/path",  "http://x?q=1",    "http://x#top",
                                             "http://x y",     " http://x",       "http://x:0",
                                             "http://x:65536", "http://x:123456", "http://x:",
                                             "http://x:8a",    "http://user@x",   "http://[::1]:80",
                                             "http://a..b",    "http://.x",       "",
                                             "http:x",         "http://x:80:81",  "http://毒战"};
  std::vector<Case> cases =
      command_line_refusals(&SiteSources::site_option, "--site", unusable, site_expected);
  // In the quoted value, newline, 0x01 and 0x7f become \xNN escapes, and a quote or backslash gets
  // a backslash, so the message stays one line.
  cases.push_back({"control bytes and quotes are escaped so the line stays one line",
                   {.site_option = "http://x\n\x01\x7f\"\\"},
                   {.refusal = "--site \"http://x\\x0a\\x01\\x7f\\\"\\\\\"" + site_expected}});
  cases.push_back({"from the environment",
                   {.environment = {{"FENLOWE_SITE", "http://x/y"}}},
                   {.refusal = "FENLOWE_SITE \"http://x/y\"" + site_expected}});
  // A settings-file refusal is named by the file's path followed by [search] site.
  cases.push_back({"from the settings file",
                   {.settings_site = "x"},
                   {.refusal = settings_file + ": [search] site \"x\"" + site_expected}});
  cases.push_back({"from the build",
                   {.built_in_site = "http://x//"},
                   {.refusal = "the build's SEARCH_SITE_BASE \"http://x//\"" + site_expected}});
  // Checking stops at the highest source that is set. Its refusal stands even when a lower source
  // is usable.
  cases.push_back({"a usable value below an unusable one does not stand in for it",
                   {.site_option = "http://x:0", .environment = {{"FENLOWE_SITE", "http://b"}}},
                   {.refusal = "--site \"http://x:0\"" + site_expected}});
  expect_choices(cases);
}

TEST(SiteChoice, TheProxyComesFromTheHighestSourceAndNoProxyExemptsTheSite) {
  const std::string site = "http://search.example.org";
  const std::string secure_site = "https://search.example.org";
  expect_choices({
      {"nothing set: direct", {.site_option = site}, {.site = site}},
      {"the command line over everything",
       {.site_option = site,
        .proxy_option = "p1:3128",
        .environment = {{"http_proxy", "p3:3"}},
        .settings_proxy = "p2:2"},
       {.site = site, .proxy = "p1:3128"}},
      {"the settings file over the environment",
       {.site_option = site, .environment = {{"http_proxy", "p3:3"}}, .settings_proxy = "p2:2"},
       {.site = site, .proxy = "p2:2"}},
      {"http_proxy for an http site",
       {.site_option = site, .environment = {{"http_proxy", "p3:3"}, {"https_proxy", "p4:4"}}},
       {.site = site, .proxy = "p3:3"}},
      {"https_proxy for an https site",
       {.site_option = secure_site,
        .environment = {{"http_proxy", "p3:3"}, {"https_proxy", "p4:4"}}},
       {.site = secure_site, .proxy = "p4:4"}},
      {"no proxy for the site's scheme: direct",
       {.site_option = secure_site, .environment = {{"http_proxy", "p3:3"}}},
       {.site = secure_site}},
      {"the upper-case name when the lower-case one is not set",
       {.site_option = secure_site, .environment = {{"HTTPS_PROXY", "p5:5"}}},
       {.site = secure_site, .proxy = "p5:5"}},
      {"the lower-case name over the upper-case one",
       {.site_option = site, .environment = {{"http_proxy", "p3:3"}, {"HTTP_PROXY", "p5:5"}}},
       {.site = site, .proxy = "p3:3"}},
      {"a scheme, a trailing slash and no port",
       {.site_option = site, .environment = {{"http_proxy", "HTTP://proxy.lan/"}}},
       {.site = site, .proxy = "proxy.lan:80"}},
      {"an unusable proxy for the other scheme does not matter",
       {.site_option = secure_site,
        .environment = {{"http_proxy", "socks5://p:1"}, {"https_proxy", "p4:4"}}},
       {.site = secure_site, .proxy = "p4:4"}},
  });
  struct Exemption {
    std::string no_proxy;
    bool exempt;
  };
  // A no_proxy entry matches the site's host, or a suffix of it ending at a dot, with an optional
  // leading "." or "*." and ignoring case. "*" matches every host. Entries are comma-separated,
  // with spaces and tabs trimmed, and empty entries match nothing. "ample.org" fails because its
  // match does not start at a dot.
  const Exemption exemptions[] = {
      {"search.example.org", true},
      {"example.org", true},
      {".example.org", true},
      {"*.example.org", true},
      {"EXAMPLE.ORG", true},
      {"*", true},
      {"localhost, example.org", true},
      {"ample.org", false},
      {"search.example", false},
      {"other.example.org", false},
      {"", false},
      {",,", false},
      {"localhost,\texample.org\t", true},
  };
  std::vector<Case> cases;
  // Each entry runs with http_proxy p3:3 against the http site. Exempt cases expect a direct
  // choice, the others p3:3.
  for (const Exemption& one : exemptions) {
    cases.push_back(
        {one.no_proxy.c_str(),
         {.site_option = site, .environment = {{"http_proxy", "p3:3"}, {"no_proxy", one.no_proxy}}},
         {.site = site, .proxy = one.exempt ? "" : "p3:3"}});
  }
  cases.push_back(
      {"NO_PROXY when no_proxy is not set",
       {.site_option = site, .environment = {{"http_proxy", "p3:3"}, {"NO_PROXY", "example.org"}}},
       {.site = site}});
  // An exemption removes only the environment's proxy; --proxy still applies.
  cases.push_back(
      {"no_proxy exempts from the environment's proxy only",
       {.site_option = site, .proxy_option = "p1:1", .environment = {{"no_proxy", "*"}}},
       {.site = site, .proxy = "p1:1"}});
  // The socks5 value would be refused if checked, so a plain direct choice shows it never was.
  cases.push_back({"an exempt site never looks at the environment's proxy",
                   {.site_option = site,
                    .environment = {{"http_proxy", "socks5://p:1"}, {"no_proxy", "example.org"}}},
                   {.site = site}});
  expect_choices(cases);
}

TEST(SiteChoice, AnUnusableProxyIsRefusedNamingTheValueAndWhereItCameFrom) {
  // Refused values include schemes other than http, userinfo and a path. Ports that are empty, 0
  // or above 65535 are refused, as are spaces, an empty host and an empty value.
  const std::vector<std::string> unusable = {
      "socks5://p:1080", "https://p:443", "p:0", "p:70000", "p:",   "user:pw@p:8080",
      "p:8080/path",     "http://p:1/x",  "",    "p 1",     ":3128"};
  std::vector<Case> cases =
      command_line_refusals(&SiteSources::proxy_option, "--proxy", unusable, proxy_expected);
  cases.push_back({"a control byte, escaped",
                   {.proxy_option = "p:3128\t"},
                   {.refusal = "--proxy \"p:3128\\x09\"" + proxy_expected}});
  cases.push_back({"from the settings file",
                   {.settings_proxy = "p:x"},
                   {.refusal = settings_file + ": [network] proxy \"p:x\"" + proxy_expected}});
  // An environment refusal quotes the variable as spelled, here the upper-case HTTPS_PROXY picked
  // for the https site.
  cases.push_back({"from the environment, named as it is spelled",
                   {.site_option = "https://s", .environment = {{"HTTPS_PROXY", "p//"}}},
                   {.refusal = "HTTPS_PROXY \"p//\"" + proxy_expected}});
  expect_choices(cases);
}

TEST(SiteChoice, TheSettingsFileLivesInTheUsersConfigurationFolder) {
  struct PathCase {
    std::map<std::string, std::string> environment;
    std::string path;
  };
  // XDG_CONFIG_HOME is used only when set to an absolute path. Empty or relative falls back to
  // HOME/.config, and with neither variable set the path is empty.
  const PathCase cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg/fenlowe/fenlowe.conf"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/fenlowe/fenlowe.conf"},
      {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}}, "/home/u/.config/fenlowe/fenlowe.conf"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/fenlowe/fenlowe.conf"},
      {{}, ""},
  };
  for (const PathCase& one : cases) {
    std::string variables;
    // Lists the case's variables for the failure message, since these cases carry no names.
    for (const auto& [name, value] : one.environment) variables += name + "=" + value + " ";
    EXPECT_EQ(settings_file_path(one.environment), one.path) << variables;
  }
}

}  // namespace
