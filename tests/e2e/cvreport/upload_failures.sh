#!/usr/bin/env bash
# Failures from the upload on (statuses 5, 6 and 7): the reason, then the
# manual-send hint naming the archive, which stays for sending by hand.
source "$(dirname "$0")/../../common.sh"

cv_collector "$SRC/tests/fixtures/collectors/recording_collector.sh"
export CV_OBSERVE=$WORK/observed
fault=$CV_SANDBOX/build/lib/libcvfault.so
cv_service_start
cv_service_config

# Checks that stderr is the reason and the hint, and that the archive the
# collector made is still where the hint says.
expect_kept_archive() {
  expect_kept_report "$1" "" "${2-}"
  cmp -s "$KEPT/cvreport.tgz" "$CV_OBSERVE/archive.tgz" || cv_fail "kept archive differs"
  rm -rf "$KEPT"
}

# 7: the service answers 500 with a value line, a blank line and a text.
cv_service_mode error500
run_cvreport "${CV_CONTACT[@]}"
expect_status 7
expect_kept_archive "Disk full"
expect_contains /var/log/cvreport.log "The server returned an error: ERRCODE=17"

# 7: an HTML page with 200 is not the service's reply: the report may not
# have arrived, so it is kept.
cv_service_mode html
run_cvreport "${CV_CONTACT[@]}"
expect_status 7
expect_kept_archive "Server responded with HTTP code 200"
cv_service_mode html500
run_cvreport "${CV_CONTACT[@]}"
expect_status 7
expect_kept_archive "Server responded with HTTP code 500"
cv_service_mode ok

# 7: wrong service credentials end with the service's refusal.
cv_config "SUBMIT_URI=$CV_SERVICE_URL" "SUBMIT_USER=$CV_SERVICE_USER" "SUBMIT_PASSWORD=wrong"
run_cvreport "${CV_CONTACT[@]}"
expect_status 7
expect_eq "$(cv_requests count auth=bad)" 1 "refused authenticated requests"
expect_contains /var/log/cvreport.log "The server returned an error: ERRCODE=401  Authentication required."
expect_kept_archive "Authentication required.
The service refused the credentials: check SUBMIT_USER and SUBMIT_PASSWORD in /etc/cvreport.conf"

# 7: nothing listens at the address, at any of the three attempts: the
# warning of the check before collecting, the address tried, without its
# credentials, and libcurl's text.
cv_config "SUBMIT_URI=http://$CV_SERVICE_USER:$CV_SERVICE_PASSWORD@127.0.0.1:9/submit"
run_cvreport "${CV_CONTACT[@]}"
expect_status 7
expect_eq "$(grep -c "^Upload failed (Couldn't connect to server); trying again" "$OUT")" 2 "retries"
expect_lacks "$OUT" "$CV_SERVICE_PASSWORD"
expect_kept_archive "Can't submit the report to http://127.0.0.1:9/submit: Couldn't connect to server" \
  "$(cv_unreachable_warning "cannot connect to 127.0.0.1:9: Connection refused")"
expect_contains /var/log/cvreport.log "Can't submit report: Couldn't connect to server"

# 7: a release file with the wrong content stops the worker before it sends.
cv_service_config
cv_release "Orbelin Server 6.0.0"
before=$(cv_requests count)
run_cvreport "${CV_CONTACT[@]}"
expect_status 7
expect_kept_archive "Can't read version of Corvanta from /etc/orbelin-release"
expect_eq "$(cv_requests count)" "$before" "requests after a bad release file"
rm -f /etc/orbelin-release

# 5: the worker cannot be forked (the collector was the first fork).
CV_FAULT_FORK_AT=2 LD_PRELOAD=$fault run_cvreport "${CV_CONTACT[@]}"
expect_status 5
expect_kept_archive "Can't fork: Resource temporarily unavailable"

# 6: waiting for the worker fails.
CV_FAULT_WAITPID_NOHANG=1 LD_PRELOAD=$fault run_cvreport "${CV_CONTACT[@]}"
expect_status 6
expect_kept_archive "Fatal error: No child processes"
expect_contains /var/log/cvreport.log "Fatal error: No child processes"

cv_pass
