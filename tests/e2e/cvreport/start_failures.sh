#!/usr/bin/env bash
# A run that cannot start says why, logs it, and leaves no work directory.
source "$(dirname "$0")/../../common.sh"

record='^[A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}: '

# No configuration file.
run_cvreport "${CV_CONTACT[@]}"
expect_status 1
expect_eq "$(cat "$ERR")" "No /etc/cvreport.conf config file"
expect_empty "$OUT"
grep -qE "${record}Session started\$" /var/log/cvreport.log || cv_fail "no Session started record"
grep -qE "${record}Error: No /etc/cvreport.conf config file\$" /var/log/cvreport.log ||
  cv_fail "no error record"
grep -qE "${record}Session finished\$" /var/log/cvreport.log || cv_fail "no Session finished record"
[ -z "$(cv_work_dirs)" ] || cv_fail "a work directory was left"

# SUBMIT_URI present but empty, and absent.
for conf in "SUBMIT_URI=" "COLLECTOR_SCRIPT=/bin/true"; do
  cv_config "$conf"
  run_cvreport "${CV_CONTACT[@]}"
  expect_status 1
  expect_eq "$(cat "$ERR")" "No or empty SUBMIT_URI config parameter"
  [ -z "$(cv_work_dirs)" ] || cv_fail "a work directory was left for [$conf]"
done

# Addresses root would let libcurl read or send anything but an upload to:
# refused before the collection, which takes minutes on a real host. The
# refusal never shows a URL's credentials.
refused_url() {
  run_cvreport "${CV_CONTACT[@]}"
  expect_status 1
  expect_eq "$(cat "$ERR")" "$1"
  expect_empty "$OUT"
  expect_contains /var/log/cvreport.log "Error: $1"
  [ -z "$(cv_work_dirs)" ] || cv_fail "a work directory was left for [$1]"
}
for uri in "file:///etc/shadow" "ftp://ftp.example.net/in" "gopher://127.0.0.1:70/_x" \
  "http://[::1/submit" "support.example.net/submit"; do
  cv_config "SUBMIT_URI=$uri" "COLLECTOR_SCRIPT=/bin/false"
  refused_url "SUBMIT_URI must be an http or https URL: $uri"
done
cv_config "SUBMIT_URI=ftp://reporter:s3cret@ftp.example.net/in"
refused_url "SUBMIT_URI must be an http or https URL: ftp://ftp.example.net/in"
expect_lacks /var/log/cvreport.log "s3cret"
for proxy in "file:///etc/shadow" "ftp://proxy.example.net:21" "proxy.example.net:port"; do
  cv_config "SUBMIT_URI=http://127.0.0.1:9/submit" "HTTP_PROXY=$proxy"
  refused_url "HTTP_PROXY must be an http, https or socks proxy URL: $proxy"
done
cv_config "SUBMIT_URI=http://127.0.0.1:9/submit"
echo 'HTTP_PROXY="gopher://user:pw@proxy.example.net:70"' >/etc/sysconfig/cv
refused_url "HTTP_PROXY in /etc/sysconfig/cv must be an http, https or socks proxy URL: gopher://proxy.example.net:70"
# Accepted addresses get as far as the collector (here one that fails).
for proxy in "proxy.example.net:3128" "http://u:p@proxy.example.net:3128" "socks5h://127.0.0.1:1080"; do
  echo "HTTP_PROXY=$proxy" >/etc/sysconfig/cv
  cv_config "SUBMIT_URI=https://support.example.net/submit" "COLLECTOR_SCRIPT=/bin/false"
  run_cvreport -q "${CV_CONTACT[@]}"
  expect_status 4
done
rm /etc/sysconfig/cv

# A log that cannot be written stops the run before anything else.
cv_config "SUBMIT_URI=http://127.0.0.1:9/submit"
rm -f /var/log/cvreport.log
mount -o remount,ro,bind /var/log
run_cvreport "${CV_CONTACT[@]}"
expect_status 1
expect_eq "$(cat "$ERR")" "Can't open log file"
[ -z "$(cv_work_dirs)" ] || cv_fail "a work directory was made without a log"

cv_pass
