#!/usr/bin/env bash
# What each answer of the service, each way to reach it and each failure of
# the run's own steps makes of a console report: its status, the reason and
# the manual-send hint naming the kept archive (statuses 5, 6 and 7). An
# upload that failed before the service could have filed the report is tried
# again by a fresh worker, up to three attempts in all, each retry announced
# with its reason and pause (2 s, then 8 s, or the service's Retry-After);
# one that may have been filed never is, and no attempt sends the body twice.
# Before collecting, the report checks that the service can be reached the
# way the upload goes (certificate: https.sh; wrong proxy credentials:
# hardening/upload_faults.sh); when it cannot, one line names what failed
# and the report goes on.
source "$(dirname "$0")/../../common.sh"

cv_collector "$SRC/tests/fixtures/collectors/recording_collector.sh"
export CV_OBSERVE=$WORK/observed
fault=$CV_SANDBOX/build/lib/libcvfault.so
cv_service_start
# A proxy that keeps no connection alive and tunnels to port 443 alone: an
# http upload needs no tunnel.
CV_PROXY_CONNECT_PORTS=443 cv_proxy_start pxuser pxpass
proxy=127.0.0.1:$CV_PROXY_PORT
login="HTTP_PROXY=http://$proxy HTTP_PROXY_USER=pxuser HTTP_PROXY_PASSWORD=pxpass"
# A body cut short is larger than the socket buffers, so that the cut
# reaches the worker before the last byte leaves it.
big=CV_COLLECTOR_ARCHIVE_BYTES=16000000
closed="Connection closed or reset before the report was sent"
submit="Can't submit the report to $CV_SERVICE_URL"
unreachable() { cv_unreachable_warning "$1"; }
nowhere=$(unreachable "the name of cv-nowhere.invalid:80 cannot be looked up")
refused=$(unreachable "cannot connect to 127.0.0.1:9: Connection refused")

# MODE|SETTINGS|ENV|STATUS|RETRIES|COUNTS|STDERR|LOG (see cv_report_rows)
rows=(
  "error500|||7||auth=ok:1|Disk full|The server returned an error: ERRCODE=17"
  # An HTML page is not the service's reply: the report may not have arrived.
  "html|||7|||Server responded with HTTP code 200|"
  "html500|||7|||Server responded with HTTP code 500|"
  "ok|SUBMIT_PASSWORD=wrong||7||auth=bad:1|Authentication required.
The service refused the credentials: check SUBMIT_USER and SUBMIT_PASSWORD in /etc/cvreport.conf|The server returned an error: ERRCODE=401  Authentication required."
  # Nothing listens, at any attempt: the address shows without credentials.
  "ok|SUBMIT_URI=http://$CV_SERVICE_USER:$CV_SERVICE_PASSWORD@127.0.0.1:9/submit||7|2 8:Couldn't connect to server|:0|$refused
Can't submit the report to http://127.0.0.1:9/submit: Couldn't connect to server|$refused"
  # A reset at accept may reach libcurl while it connects, or after: "*"
  # takes any reason. The check before collecting takes the first reset.
  "reset-connections:3|||0|2 8:*|auth=ok:1|*|"
  "reset-mid-body:1||$big|0|2:$closed|auth=ok:2||"
  "busy:1:1|||0|1:Server responded with HTTP code 503 (Service Unavailable)|auth=ok:2||"
  "close-mid-upload||$big|7|2 8:$closed|auth=ok:3|$submit: *|"
  # The whole body went out: the service may have filed it.
  "close-after-body|||7||auth=ok:1 outcome=closed-after-body:1|$submit: Server returned nothing (no headers, no data)|"
  # Through the proxy: it closes the Digest challenge's connection, the
  # authenticated request takes a fresh one, and libcurl sends the body
  # once, answered or not.
  "ok|$login||0||auth=ok:1 auth=none,req_on_conn=1:1 auth=ok,req_on_conn=1:1||"
  "close-after-body|$login||7||auth=ok:1 auth=none,req_on_conn=1:1 auth=ok,req_on_conn=1:1|$submit: Server returned nothing (no headers, no data) (through the proxy http://$proxy)|"
  # Out of reach for the check before collecting: the name, the proxy, its
  # credentials, its tunnel.
  "ok|SUBMIT_URI=http://cv-nowhere.invalid/submit||7|2 8:Couldn't resolve host name|:0|$nowhere
Can't submit the report to http://cv-nowhere.invalid/submit: Couldn't resolve host name|$nowhere"
  "ok|HTTP_PROXY=http://127.0.0.1:9||7|2 8:Couldn't connect to server|:0|$(unreachable "cannot connect to the proxy 127.0.0.1:9: Connection refused")
$submit: Couldn't connect to server (through the proxy http://127.0.0.1:9)|"
  "ok|HTTP_PROXY=http://$proxy||7||:0|$(unreachable "the proxy $proxy refused its credentials (HTTP 407)")
Server responded with HTTP code 407
The proxy refused the credentials: check HTTP_PROXY_USER and HTTP_PROXY_PASSWORD in /etc/cvreport.conf|"
  "ok|SUBMIT_URI=https://127.0.0.1:9/submit $login||7||:0|$(unreachable "the proxy $proxy refused a tunnel to 127.0.0.1:9 (HTTP 403)")
Can't submit the report to https://127.0.0.1:9/submit: The proxy refused the tunnel (HTTP 403) (through the proxy http://$proxy)|"
  # An archive over the configured limit is kept without a request.
  "ok|SUBMIT_MAX_SIZE=1K||7||:0|The report archive is * bytes, larger than the 1024 bytes the service accepts (SUBMIT_MAX_SIZE)|"
  # The run's own steps: forking the worker (the collector was the first
  # fork) and waiting for it.
  "ok||CV_FAULT_FORK_AT=2 LD_PRELOAD=$fault|5||:0|Can't fork: Resource temporarily unavailable|"
  "ok||CV_FAULT_WAITPID_NOHANG=1 LD_PRELOAD=$fault|6|||Fatal error: No child processes|Fatal error: No child processes"
)
cv_report_rows "${rows[@]}"
# A release file with the wrong content stops the worker before it sends.
cv_release "Orbelin Server 6.0.0"
cv_report_rows "ok|||7||:0|Can't read version of Corvanta from /etc/orbelin-release|"
rm -f /etc/orbelin-release

# A signal during a pause ends the run at once, as during the upload: the
# archive kept, no further attempt.
cv_service_mode busy:2:30
cv_service_config
before=$(cv_requests count auth=ok)
setsid "$BIN/cvreport" "${CV_CONTACT[@]}" >"$OUT" 2>"$ERR" </dev/null &
pid=$!
cv_on_exit "kill -KILL $pid"
cv_wait_for 60 "the first retry to be announced" grep -q "trying again in 30 s (attempt 2 of 3)" "$OUT"
start=$SECONDS
kill -TERM "$pid"
cv_status wait "$pid"
expect_status 143
[ $((SECONDS - start)) -lt 20 ] || cv_fail "the pause outlasted SIGTERM by $((SECONDS - start)) s"
expect_kept_report "Report interrupted by SIGTERM: nothing was sent."
expect_eq "$(($(cv_requests count auth=ok) - before))" 1 "attempts after the signal"

cv_pass
