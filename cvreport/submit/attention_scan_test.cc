#include "submit/attention_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace cvreport {
namespace {

using R = AttentionRule;

TEST(AttentionScan, FindsWhatMaskingMissedAndLeavesLookAlikes) {
  const struct {
    std::vector<R> rules;
    std::vector<const char*> lines;
  } cases[] = {
      // What a second look must catch.
      {{R::kSecretValue},
       {"db_password = Hunter2Again", "\"clientSecret\": \"s3cr3t-value\"",
        "cvbackup --api_key abc123 --verbose", "LDAPPASSWD:plainvalue"}},
      {{R::kAuthorizationHeader},
       {"X-Api-Key: 5d41402abc4b2a76", "Authorization: Bearer eyJhbGciOiJIUzI1",
        "Cookie: sid=abc"}},
      {{R::kRandomToken},
       {"export CV_HOOK=Zm9vYmFyQmF6UXV4MTIzNDU2Nzg5MEFCQ0RFRkdISUpL",
        "webhook ghp_R4nd0mL00k1ngT0k3nW1thD1g1tsAndCASE",
        "id 0f3a9c5e7b1d2f4a6c8e0b2d4f6a8c0e1f3a5c7e9"}},
      {{R::kPrivateKey}, {"-----BEGIN OPENSSH PRIVATE KEY-----"}},
      {{R::kCertificateRequest}, {"-----BEGIN NEW CERTIFICATE REQUEST-----"}},
      {{R::kSecretValue, R::kAuthorizationHeader},
       {"password=x Authorization: Basic dXNlcjpwYXNz"}},
      // Masked, or no secret at all.
      {{},
       {"db_password = ********", "Authorization: Bearer ********", "PasswordAuthentication no",
        "TOKEN_TTL=3600", "secret_path=/run/cv/secret", "passwd: files systemd", "OLDPWD=/root",
        "password requisite pam_pwquality.so retry=3", "DB_PASSWORD=$CV_DB_PASSWORD",
        "Failed password for invalid user admin from 192.0.2.5 port 22 ssh2",
        "sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
        "cvpkg-tools 3.1 d41d8cd98f00b204e9800998ecf8427e",
        "integrity sha512-Zm9vYmFyQmF6UXV4MTIzNDU2Nzg5MEFCQ0RFRkdISUpL",
        "/usr/share/doc/libcurl4-openssl-dev/changelog.Debian.gz",
        "overlay /srv lowerdir=/var/lib/cv/l/Q3ZAB7KXW2M4N/diff:/var/lib/cv/l/R5TY8UV2PL",
        "container 5d2f8e91c3aa4b6d8e0f1a3c5e7b9d1f2a4c6e8b0d2f4a6c8e0b2d4f6a8c0e1f",
        "-----BEGIN CERTIFICATE-----", "[private key removed by cvreport]"}},
  };
  for (const auto& c : cases) {
    for (const char* line : c.lines) {
      AttentionScanner scanner;
      EXPECT_EQ(scanner.scanLine(line), c.rules) << line;
    }
  }
}

TEST(AttentionScan, ListsTextFilesByLineAndSkipsCertificatesBinariesAndLinks) {
  cvtest::ScratchDir dir;
  std::string app = dir.write("files/config/app.conf",
                              "name=a\napi_token=QwErTy123\ndb_password = ********\r\n");
  dir.write("files/config/server.crt",
            "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUZm9vYmFyQmF6UXV4MTIzNDU2Nzg5\n"
            "-----END CERTIFICATE-----\n");
  dir.write("files/blob.bin", std::string("password=x\0", 11));
  dir.link("files/link.conf", app);
  std::vector<AttentionHit> hits;
  std::string message;
  ASSERT_EQ(scanReportFiles(dir.file("files"), hits, &message), 0) << message;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].file, "config/app.conf");
  EXPECT_EQ(hits[0].line, 2u);
  ASSERT_EQ(writeAttentionList(dir.file("attention.txt"), hits, &message), 0) << message;
  EXPECT_EQ(dir.read("attention.txt"), "config/app.conf:2: a value named as a secret\n");
  EXPECT_EQ(scanReportFiles(dir.file("none"), hits, &message), -1);
}

}  // namespace
}  // namespace cvreport
