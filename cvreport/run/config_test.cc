#include "run/config.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace cvreport {
namespace {

struct LineCase {
  const char* line;
  bool isSetting;
  const char* key;
  const char* value;
};

TEST(KeyValueGrammar, ParsesLines) {
  const LineCase cases[] = {
      {"  KEY  =  value  \n", true, "KEY", "value"},
      {"KEY=value\r\n", true, "KEY", "value"},
      {"KEY=\"  quoted value  \"\n", true, "KEY", "  quoted value  "},
      {"KEY=\"open only\n", true, "KEY", "open only"},
      {"KEY=closing only\"\n", true, "KEY", "closing only\""},
      {"KEY=\"\n", true, "KEY", ""},
      {"KEY='single'\n", true, "KEY", "'single'"},
      {"KEY=a=b=c\n", true, "KEY", "a=b=c"},
      {"KEY=with # hash\n", true, "KEY", "with # hash"},
      {"MY KEY = v\n", true, "MY KEY", "v"},
      {"KEY=\n", true, "KEY", ""},
      {"KEY=caf\xc3\xa9 \xc3\xa0\n", true, "KEY", "caf\xc3\xa9 \xc3\xa0"},
      {"=value\n", false, "", ""},
      {"   =value\n", false, "", ""},
      {"no equals sign\n", false, "", ""},
      {"# KEY=value\n", false, "", ""},
      {"   # KEY=value\n", false, "", ""},
      {"\n", false, "", ""},
      {"  \t \r\n", false, "", ""},
  };
  for (const LineCase& c : cases) {
    std::string key, value;
    EXPECT_EQ(parseKeyValueLine(c.line, key, value), c.isSetting) << c.line;
    if (!c.isSetting) continue;
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/cvconfig_test.XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    FILE* f = fdopen(fd, "w");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  ~TempFile() { remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST(KeyValueFile, LaterKeysWinAndLineEndsDoNotMatter) {
  TempFile lf("A=1\nB=two\nA=3\n");
  TempFile crlf("A=1\r\nB=two\r\nA=3\r\n");
  ReportConfig fromLf{{"stale", "x"}}, fromCrlf;
  ASSERT_EQ(loadKeyValueFile(lf.path(), fromLf), 0);
  ASSERT_EQ(loadKeyValueFile(crlf.path(), fromCrlf), 0);
  EXPECT_EQ(fromLf, (ReportConfig{{"A", "3"}, {"B", "two"}}));
  EXPECT_EQ(fromCrlf, fromLf);

  ReportConfig missing{{"stale", "x"}};
  EXPECT_EQ(loadKeyValueFile("/nonexistent/cvreport.conf", missing), -1);
  EXPECT_TRUE(missing.empty());
}

TEST(KeyValueFile, ALineOverTheLimitIsDroppedWhole) {
  // Read in pieces, the rest of such a line would name a key the file never set.
  const std::string comment = "#" + std::string(4094, 'c');
  const struct {
    std::string text;
    ReportConfig expected;
    size_t warnings;
  } cases[] = {
      {comment + "COLLECTOR_SCRIPT=/path\nC=3\n", {{"C", "3"}}, 1},
      {"A=" + std::string(4093, 'x') + "B=tail\nC=3\n", {{"C", "3"}}, 1},
      {"A=" + std::string(4092, 'x') + "\n", {{"A", std::string(4092, 'x')}}, 0},
      {"\xef\xbb\xbf" "A=" + std::string(4092, 'x') + "\n", {{"A", std::string(4092, 'x')}}, 0},
      {"C=3\n" + comment + "x", {{"C", "3"}}, 1},
  };
  for (const auto& c : cases) {
    TempFile file(c.text);
    ReportConfig map;
    std::vector<std::string> warnings;
    ASSERT_EQ(loadKeyValueFile(file.path(), map, nullptr, &warnings), 0);
    EXPECT_EQ(map, c.expected) << c.text.substr(0, 20);
    ASSERT_EQ(warnings.size(), c.warnings) << c.text.substr(0, 20);
    if (c.warnings == 0) continue;
    size_t line = c.text.compare(0, 4, "C=3\n") == 0 ? 2 : 1;
    EXPECT_EQ(warnings[0], "Line " + std::to_string(line) + " of " + file.path() +
                               " is longer than 4095 bytes: it is not used");
  }
}

struct ProxyCase {
  const char* url;
  const char* expectUrl;
  const char* expectCredentials;
};

TEST(ProxySettings, CredentialsMoveOutOfTheUrl) {
  const ProxyCase cases[] = {
      {"http://proxy:3128", "http://proxy:3128", ""},
      {"http://user:pass@proxy:3128", "http://proxy:3128", "user:pass"},
      {"http://@proxy:3128", "http://proxy:3128", ""},
      {"user:pass@proxy:3128", "proxy:3128", "user:pass"},
      {"http://u@p@proxy", "http://p@proxy", "u"},
      {"", "", ""},
  };
  for (const ProxyCase& c : cases) {
    std::string url = c.url, credentials;
    splitProxyCredentials(url, credentials);
    EXPECT_EQ(url, c.expectUrl) << c.url;
    EXPECT_EQ(credentials, c.expectCredentials) << c.url;
  }
}

TEST(ProxySettings, ResultCodes) {
  std::string url = "old", credentials = "old";
  EXPECT_EQ(readProxySettingsFrom("/nonexistent/sysconfig", url, credentials), ProxyLookup::kNoFile);
  EXPECT_EQ(url, "");
  EXPECT_EQ(credentials, "");

  TempFile noProxy("OTHER=1\n");
  EXPECT_EQ(readProxySettingsFrom(noProxy.path(), url, credentials), ProxyLookup::kNoProxy);

  TempFile withProxy("HTTP_PROXY=\"http://a:b@proxy:8080\"\n");
  EXPECT_EQ(readProxySettingsFrom(withProxy.path(), url, credentials), ProxyLookup::kFound);
  EXPECT_EQ(url, "http://proxy:8080");
  EXPECT_EQ(credentials, "a:b");
}

TEST(ConfigValue, LookupNeverAddsKeys) {
  ReportConfig config = {{"SUBMIT_URI", "http://x"}};
  EXPECT_EQ(configValue(config, "SUBMIT_URI"), "http://x");
  EXPECT_EQ(configValue(config, "submit_uri"), "");
  EXPECT_EQ(config.size(), 1u);
}

TEST(KeyValueFile, ByteOrderMarkIsSkipped) {
  TempFile marked("\xef\xbb\xbfSUBMIT_URI=http://x\nB=2\n");
  TempFile markedOnly("\xef\xbb\xbf");
  // Only at the very start: elsewhere the bytes belong to the text.
  TempFile later("A=1\n\xef\xbb\xbf" "B=2\n");
  ReportConfig map;
  ASSERT_EQ(loadKeyValueFile(marked.path(), map), 0);
  EXPECT_EQ(map, (ReportConfig{{"SUBMIT_URI", "http://x"}, {"B", "2"}}));
  ASSERT_EQ(loadKeyValueFile(markedOnly.path(), map), 0);
  EXPECT_TRUE(map.empty());
  ASSERT_EQ(loadKeyValueFile(later.path(), map), 0);
  EXPECT_EQ(map, (ReportConfig{{"A", "1"}, {"\xef\xbb\xbf" "B", "2"}}));
}

TEST(KeyValueFile, OnlyRegularFilesAreRead) {
  ReportConfig map{{"stale", "x"}};
  std::string message;
  EXPECT_EQ(loadKeyValueFile("/dev/zero", map, &message), -1);
  EXPECT_EQ(message, "/dev/zero is not a regular file");
  EXPECT_TRUE(map.empty());
  message.clear();
  EXPECT_EQ(loadKeyValueFile("/nonexistent/cvreport.conf", map, &message), -1);
  EXPECT_EQ(message, "");

  std::string url, credentials;
  EXPECT_EQ(readProxySettingsFrom("/dev/zero", url, credentials, &message),
            ProxyLookup::kUnreadable);
  EXPECT_EQ(message, "/dev/zero is not a regular file");
}

TEST(ReportUrls, OnlyHttpAndHttpsAreAccepted) {
  const struct {
    const char* url;
    bool service;
    bool proxy;
  } cases[] = {
      {"http://support.example.net/submit", true, true},
      {"https://support.example.net:8443/submit", true, true},
      {"HTTPS://support.example.net/submit", true, true},
      {"http://user:pass@127.0.0.1:3128", true, true},
      {"http://[::1]:8080/submit", true, true},
      {"proxy.example.net:3128", false, true},
      {"127.0.0.1:3128", false, true},
      {"user:pass@proxy.example.net:3128", false, true},
      {"socks5://127.0.0.1:1080", false, true},
      {"socks5h://proxy.example.net:1080", false, true},
      {"socks4a://proxy.example.net:1080", false, true},
      {"file:///etc/shadow", false, false},
      {"ftp://ftp.example.net/upload", false, false},
      {"gopher://127.0.0.1:25/_HELO", false, false},
      {"dict://127.0.0.1:11211/stats", false, false},
      {"http://", false, false},
      {"http://:80/submit", false, false},
      {"http://exa mple.net/", false, false},
      {"http://[::1/submit", false, false},
      {"proxy.example.net:port", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isServiceUrl(c.url), c.service) << c.url;
    EXPECT_EQ(isProxyUrl(c.url), c.proxy) << c.url;
  }
}

TEST(ReportUrls, StartCheckNamesTheSettingAndHidesCredentials) {
  TempFile noProxy("OTHER=1\n");
  TempFile goodProxy("HTTP_PROXY=proxy.example.net:3128\n");
  TempFile badProxy("HTTP_PROXY=ftp://user:secret@proxy.example.net\n");
  std::string sysconfig = std::string("HTTP_PROXY in ") + badProxy.path();
  const struct {
    ReportConfig config;
    const char* systemConfig;
    int result;
    std::string message;
  } cases[] = {
      {{{"SUBMIT_URI", "https://support.example.net/submit"}}, noProxy.path(), 0, ""},
      {{{"SUBMIT_URI", "https://support.example.net/submit"}}, "/nonexistent/cv", 0, ""},
      {{{"SUBMIT_URI", "http://x.example.net/"}}, goodProxy.path(), 0, ""},
      {{{"SUBMIT_URI", "file:///etc/shadow"}}, noProxy.path(), -1,
       "SUBMIT_URI must be an http or https URL: file:///etc/shadow"},
      {{{"SUBMIT_URI", "ftp://user:secret@x.example.net/\x1b[2J"}}, noProxy.path(), -1,
       "SUBMIT_URI must be an http or https URL: ftp://x.example.net/\\x1b[2J"},
      {{{"SUBMIT_URI", "http://x.example.net/"}, {"HTTP_PROXY", "gopher://p.example.net"}},
       goodProxy.path(), -1, "HTTP_PROXY must be an http, https or socks proxy URL: gopher://p.example.net"},
      // The configuration's proxy is the one used: the host-wide one is not looked at.
      {{{"SUBMIT_URI", "http://x.example.net/"}, {"HTTP_PROXY", "p.example.net:3128"}},
       badProxy.path(), 0, ""},
      {{{"SUBMIT_URI", "http://x.example.net/"}}, badProxy.path(), -1,
       sysconfig + " must be an http, https or socks proxy URL: ftp://proxy.example.net"},
      {{{"SUBMIT_URI", "http://x.example.net/"}}, "/dev/zero", -1,
       "/dev/zero is not a regular file"},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(checkReportUrlsWith(c.config, c.systemConfig, &message), c.result) << c.message;
    EXPECT_EQ(message, c.message);
  }
}

TEST(ArchiveSizeLimit, BinaryUnitsAndRefusals) {
  const struct {
    const char* value;  // nullptr: not set
    int result;
    unsigned long long limit;
  } cases[] = {
      {nullptr, 0, 0},          {"1000", 0, 1000},
      {"2k", 0, 2048},          {"3M", 0, 3ULL << 20},
      {"1G", 0, 1ULL << 30},    {"17179869183G", 0, 17179869183ULL << 30},
      {"17179869184G", -1, 0},  {"18446744073709551616", -1, 0},
      {"1T", -1, 0},            {"M", -1, 0},
      {"10 M", -1, 0},          {"-5", -1, 0},
      {"5MB", -1, 0},           {"1.5G", -1, 0},
  };
  for (const auto& c : cases) {
    ReportConfig config;
    if (c.value) config["SUBMIT_MAX_SIZE"] = c.value;
    unsigned long long limit = 99;
    std::string message;
    EXPECT_EQ(readArchiveSizeLimit(config, limit, &message), c.result) << c.value;
    EXPECT_EQ(limit, c.limit) << c.value;
    EXPECT_EQ(message.empty(), c.result == 0) << c.value;
  }
}

}  // namespace
}  // namespace cvreport
