#include "web/url_parts.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "tests/support/processor_time.h"
#include "text/gbk_literal.h"

namespace {

struct AddressCase {
  Text address;
  Text host;
  Text host_and_port;
  int port;
  Text path;
};

void expect_parts(const AddressCase& c) {
  EXPECT_EQ(url_host(c.address), c.host) << "address=" << c.address;
  EXPECT_EQ(url_host(c.address, false, true), c.host_and_port) << "address=" << c.address;
  EXPECT_EQ(url_port(c.address), c.port) << "address=" << c.address;
  EXPECT_EQ(url_path(c.address), c.path) << "address=" << c.address;
}

TEST(UrlParts, SplitAddressesAsPeopleWriteThem) {
  const AddressCase cases[] = {
      {"http://P.Q.r/a/B?x=1", "p.q.r", "p.q.r", 80, "/a/B?x=1"},
      {"https://p.q.r:8080/x", "p.q.r", "p.q.r:8080", 8080, "/x"},
      {"p.q.r", "p.q.r", "p.q.r", 80, "/"},
      {"q.r:8080/p", "q.r", "q.r:8080", 8080, "/p"},
      {"HTTPS://Q.r/Path", "q.r", "q.r", 443, "/Path"},
      {"http://q.r:81", "q.r", "q.r:81", 81, "/"},
      {"p.q.r:443", "p.q.r", "p.q.r:443", 443, "/"},
      // Without a scheme, an "http://" in the query decides the host.
      {"q.r/?u=http://s.t/z", "s.t", "s.t", 80, "/z"},
      // The one-letter host is found inside the scheme, so the path keeps the scheme's slashes.
      {"http://h/x", "h", "h", 80, "//h/x"},
      // Only http and https are schemes: "ftp:" becomes the host with an empty port.
      {"ftp://p.q.r/x", "ftp", "ftp:", 0, "//p.q.r/x"},
      {"http://q.r:abc/", "q.r", "q.r:abc", 0, "/"},
      {"https://", "", "", 443, "//"},
      {"", "", "", 80, "/"},
  };
  for (const AddressCase& c : cases) expect_parts(c);
}

TEST(UrlParts, UserInformationGivesTheUserNameAsHost) {
  const AddressCase cases[] = {
      {"http://me:secret@p.q.r/x", "me", "me:secret@p.q.r", 0, "/x"},
      {"http://me:secret@p.q.r:8080/x", "me", "me:secret@p.q.r:8080", 8080, "/x"},
      {"https://Me:Secret@P.q.r", "me", "me:secret@p.q.r", 0, "/"},
  };
  for (const AddressCase& c : cases) expect_parts(c);
}

TEST(UrlParts, SearchesStepOverTwoByteCharacters) {
  // 81 68 is one character whose second byte is "h": the "http://" behind it is not found,
  // so a scheme is put in front and the host runs up to the first "/".
  expect_parts({"\x81http://x.y/z", "\x81http", "\x81http:", 0, "//x.y/z"});
  // A two-byte character in the host; the path keeps the address's own letter case.
  expect_parts({"http://"_gbk + "中文.Cn/A"_gbk, "中文.cn"_gbk, "中文.cn"_gbk, 80, "/A"});
  // The "q" inside B0 71 is no host: the path starts from the "q" behind the scheme.
  expect_parts({"\xB0q/http://q/x", "q", "q", 80, "/x"});
  // A lone lead byte at the very end swallows the "/" appended behind it.
  expect_parts({"http://a.b\x81", "", "", 80, "//a.b\x81"});
}

TEST(UrlParts, MainDomainOnlyKeepsTheLastTwoLabels) {
  struct Case {
    Text address;
    bool keep_port;
    Text expected;
  };
  const Case cases[] = {
      {"http://p.q.r.s/x", false, "r.s"},
      {"http://h/x", false, "h"},
      {"p.q.r:8080", false, "q.r"},
      {"p.q.r:8080", true, "q.r:8080"},
      {"p..r", false, ".r"},   // two dots in a row make an empty label
      {"p.q.", false, "p.q"},  // a dot at the very end makes none
      {"q.", false, "q."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_host(c.address, true, c.keep_port), c.expected) << "address=" << c.address;
  }
}

TEST(UrlParts, LabelCountingKeepsTheCountedLabels) {
  struct Case {
    Text address;
    int level_count;
    bool main_domain_only;
    bool keep_port;
    Text expected;
  };
  const Case cases[] = {
      {"a.b.c.d", 0, false, false, "c.d"},
      {"a.b.c.d", 0, true, false, "d"},
      {"a.b.c.d", 1, false, false, "b.c.d"},
      {"a.b.c.d", 1, true, false, "c.d"},
      {"a.b.c.d", 2, false, false, "a.b.c.d"},
      {"a.b.c.d", 2, true, false, "b.c.d"},
      {"a.b.c.d", 3, false, false, "a.b.c.d"},
      {"a.b.c.d", 3, true, false, "a.b.c.d"},
      {"a.b.c.d", INT_MAX, false, false, "a.b.c.d"},
      {"a.b.c.d", -5, false, false, "c.d"},  // a negative count counts as 0
      {"a.b.c.d", INT_MIN, true, false, "d"},
      // Schemes are removed wherever they stand, and the path is dropped.
      {"HTTP://A.B.C.D/x.y.z", 0, false, false, "c.d"},
      {"https://a.b.c.d/x", 1, false, false, "b.c.d"},
      {"a.http://b.c", 0, false, false, "b.c"},
      // The dot that is the last byte does not count.
      {"a.b.c.", 0, false, false, "b.c."},
      {"a.b.c:8080", 0, false, false, "b.c"},
      {"a.b.c:8080", 0, false, true, "b.c:8080"},
      {"a.b.c:80.90", 0, false, true, "c:80.90"},
      {"", 0, false, false, ""},
      {"nodots", 0, false, false, "nodots"},
      // The "." after the lead byte 81 is that character's second byte.
      {"x\x81.y.z", 0, false, false, "x\x81.y.z"},
      // The "http://" behind the lead byte 81 is not a scheme and stays.
      {"\x81http://a.b", 0, false, false, "\x81http"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_host(c.address, c.main_domain_only, c.keep_port, c.level_count), c.expected)
        << "address=" << c.address << " level_count=" << c.level_count
        << " main_domain_only=" << c.main_domain_only;
  }
}

TEST(UrlParts, PortIsReadAsADecimalNumber) {
  struct Case {
    Text address;
    int port;
  };
  const Case cases[] = {
      {"q.r:８０８１/x"_gbk, 8081},  // full-width digits count as digits
      {"q.r:８0/x"_gbk, 80},
      {"q.r: 81/x", 81},
      {"q.r:\t81/x", 81},
      {"q.r:　81/x"_gbk, 81},  // the full-width space leads like white space
      {"q.r:+81/x", 81},
      {"q.r:-81/x", -81},
      {"q.r:81abc/x", 81},
      {"q.r:8a1/x", 8},
      {"q.r:/x", 0},
      {"q.r:-/x", 0},
      {"a:1:2/x", 2},  // the last colon counts
      {"q.r:99999999999999999999/x", INT_MAX},
      {"q.r:-99999999999999999999/x", INT_MIN},
      {"q.r:2147483647/x", INT_MAX},
      {"q.r:-2147483648/x", INT_MIN},
      // A3 2F is one character, not a full-width digit; a lone A3 at the end swallows the
      // appended "/", so no host is found at all.
      {"q.r:\xA3/x", 0},
      {"q.r:\xA3", 80},
      {"httpsq.r", 443},  // only the first five bytes decide
      {"http://x.y", 80},
  };
  for (const Case& c : cases) EXPECT_EQ(url_port(c.address), c.port) << "address=" << c.address;
}

TEST(UrlParts, LongAddressesStayLinear) {
  // Many near-matches of the host before the "http://" that names it: a plain search compares
  // about length^2 / 2 bytes here.
  auto read_every_part = [](int length) {
    const Text run(static_cast<std::size_t>(length), 'a');
    const Text address = run + "?http://" + run + "b/x";
    EXPECT_TRUE(url_host(address) == run + "b");
    EXPECT_EQ(url_path(address), "/x");
    EXPECT_EQ(url_port(address), 80);
    EXPECT_TRUE(url_host(address, true, false, 0) == run + "?" + run + "b");
  };
  // 32 times the length: linear work takes about 32 times as long, quadratic work about a
  // thousand times, though a fast plain search shows it only at the greater length.
  EXPECT_LT(
      processor_time_growth([&] { read_every_part(1 << 13); }, [&] { read_every_part(1 << 18); }),
      80.0);
}

}  // namespace
