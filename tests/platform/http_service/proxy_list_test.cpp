#include "platform/http_service/proxy_list.h"

#include <gtest/gtest.h>

namespace {

TEST(ProxyList, PicksTheEntryForTheSchemeOverOneForEveryScheme) {
  struct Case {
    const char* proxy_list;
    const char* for_http;
    const char* for_https;
  };
  const Case cases[] = {
      {"", "", ""},
      {"proxy:8080", "proxy:8080", "proxy:8080"},
      {"http=p:1", "p:1", ""},
      {"https=s:2", "", "s:2"},
      {"HTTP=p:1", "p:1", ""},
      // The scheme's own entry wins wherever it stands; of each kind the first counts.
      {"all:9 http=p:1", "p:1", "all:9"},
      {"http=p:1;all:9", "p:1", "all:9"},
      {"first:1 second:2 http=p:1 http=p:2", "p:1", "first:1"},
      // Spaces, tabs and ";" all separate, however many in a row.
      {";; http=p:1\t\thttps=s:2 ;", "p:1", "s:2"},
      // An entry that names a scheme and no proxy is no entry; nor is one for another scheme.
      {"http=", "", ""},
      {"http= all:9", "all:9", "all:9"},
      {"ftp=f:21", "", ""},
      {"httpx=p:1", "", ""},
      // A proxy written with its own scheme keeps it.
      {"http=socks5://p:1080", "socks5://p:1080", ""},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(proxy_for_scheme(one.proxy_list, "http"), one.for_http) << one.proxy_list;
    EXPECT_EQ(proxy_for_scheme(one.proxy_list, "https"), one.for_https) << one.proxy_list;
    EXPECT_EQ(has_usable_proxy(one.proxy_list), *one.for_http != '\0' || *one.for_https != '\0')
        << one.proxy_list;
  }
}

}  // namespace
