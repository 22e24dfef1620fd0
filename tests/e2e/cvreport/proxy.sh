#!/usr/bin/env bash
# Uploads through a real proxy: named in the configuration, taken from the
# host-wide setting with its credentials, and with configured credentials
# taking over.
source "$(dirname "$0")/../../common.sh"

cv_collector "$SRC/tests/fixtures/collectors/recording_collector.sh"
export CV_OBSERVE=$WORK/observed
cv_service_start
cv_proxy_start pxuser pxpass
proxy=127.0.0.1:$CV_PROXY_PORT

proxied_posts() { grep -c "POST $CV_SERVICE_URL" "$CV_PROXY_LOG" || true; }

expect_through_proxy() {
  local before=$1
  expect_status 0
  expect_empty "$ERR"
  expect_contains "$OUT" "ProblemID: 100001"
  [ "$(proxied_posts)" -gt "$before" ] || cv_fail "the upload did not go through the proxy"
  [[ $(cv_requests header via) == *tinyproxy* ]] || cv_fail "the service saw no proxy"
}

# The proxy from the configuration, with configured credentials.
before=$(proxied_posts)
cv_service_config "HTTP_PROXY=http://$proxy" HTTP_PROXY_USER=pxuser HTTP_PROXY_PASSWORD=pxpass
run_cvreport -q "${CV_CONTACT[@]}"
expect_through_proxy "$before"

# Without configured credentials the proxy refuses: a transfer failure that
# keeps the archive.
cv_service_config "HTTP_PROXY=http://$proxy"
run_cvreport -q "${CV_CONTACT[@]}"
expect_status 7
expect_contains "$ERR" "Please send the"
rm -rf "$(cv_kept_reports | tail -n 1)"

# The host-wide setting, with the credentials before "@".
before=$(proxied_posts)
printf 'HTTP_PROXY="http://pxuser:pxpass@%s"\n' "$proxy" >/etc/sysconfig/cv
cv_service_config
run_cvreport -q "${CV_CONTACT[@]}"
expect_through_proxy "$before"

# Configured credentials take over from wrong ones in the host-wide setting.
before=$(proxied_posts)
printf 'HTTP_PROXY=http://pxuser:wrong@%s\n' "$proxy" >/etc/sysconfig/cv
cv_service_config HTTP_PROXY_USER=pxuser HTTP_PROXY_PASSWORD=pxpass
run_cvreport -q "${CV_CONTACT[@]}"
expect_through_proxy "$before"

# Half the proxy credentials are not used: the host-wide ones stay.
before=$(proxied_posts)
printf 'HTTP_PROXY=http://pxuser:pxpass@%s\n' "$proxy" >/etc/sysconfig/cv
cv_service_config HTTP_PROXY_USER=other
run_cvreport -q "${CV_CONTACT[@]}"
expect_through_proxy "$before"

# A proxy that is down, at each of the three attempts: the address and the
# proxy tried, without the proxy's credentials, and libcurl's text; the
# archive kept.
cv_service_config "HTTP_PROXY=http://pxuser:pxpass@127.0.0.1:9"
run_cvreport -q "${CV_CONTACT[@]}"
expect_status 7
expect_eq "$(grep -c "^Upload failed (Couldn't connect to server); trying again" "$ERR")" 2 "retries"
expect_contains "$ERR" "Can't submit the report to $CV_SERVICE_URL: Couldn't connect to server (through the proxy http://127.0.0.1:9)"
expect_lacks "$ERR" "pxpass"
expect_contains "$ERR" "Please send the"

# The environment names no proxy and no exception: a configured proxy is
# used whatever no_proxy says, and none is used where none is configured,
# whatever http_proxy says (the proxy from the environment gets no post).
before=$(proxied_posts)
cv_service_config "HTTP_PROXY=http://$proxy" HTTP_PROXY_USER=pxuser HTTP_PROXY_PASSWORD=pxpass
no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 run_cvreport -q "${CV_CONTACT[@]}"
expect_through_proxy "$before"
rm /etc/sysconfig/cv
before=$(proxied_posts)
cv_service_config HTTP_PROXY_USER=pxuser HTTP_PROXY_PASSWORD=pxpass
http_proxy=http://$proxy HTTP_PROXY=http://$proxy run_cvreport -q "${CV_CONTACT[@]}"
expect_status 0
expect_eq "$(proxied_posts)" "$before" "proxied posts without a proxy"
expect_eq "$(cv_requests header via)" "-" "via header without a proxy"

cv_pass
