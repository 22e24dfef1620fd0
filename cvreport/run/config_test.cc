#include "run/config.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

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

TEST(KeyValueFile, LongLinesAreSplitIntoPieces) {
  // 4095 bytes fill one read; the rest of the line is read as a line of its own.
  std::string first = "A=" + std::string(4093, 'x');
  TempFile file(first + "B=tail\nC=3\n");
  ReportConfig map;
  ASSERT_EQ(loadKeyValueFile(file.path(), map), 0);
  EXPECT_EQ(map["A"], std::string(4093, 'x'));
  EXPECT_EQ(map["B"], "tail");
  EXPECT_EQ(map["C"], "3");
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

}  // namespace
}  // namespace cvreport
