#!/usr/bin/env bash
# The review page over the engine the console review shares: its list, a
# file viewed, one left out with Space, the names box, Cancel keeping the
# archive, and REVIEW=no or an unreadable archive going straight on.
source "$(dirname "$0")/../../common.sh"
source "$SRC/tests/tui.sh"

tui_paced_collector
export CV_PACE_DELAY=0.2
cv_service_start --repid 770051
# Plants a report's files for the paced collector (CV_BROKEN_ARCHIVE: unreadable).
cat >"$WORK/collector" <<SH
#!/bin/bash
files=\${!#}
mkdir -p "\$files/collector" "\$files/etc/cvctl" "\$files/sysinfo"
printf '%s\n' "server = cv1.example.net" "password = ********" "token = ********" \
  "-----BEGIN PRIVATE KEY-----" >"\$files/etc/cvctl/cvctl.conf"
printf 'cvlist: 3 containers\n' >"\$files/sysinfo/cvlist.txt"
printf '# file\tstatus\tsource\nsysinfo/cvlist.txt\tcollected\tcvlist\n' \
  >"\$files/collector/manifest.txt"
printf "# Items left out\ndmesg: 'dmesg' is not installed\n" >"\$files/collector/skipped.txt"
bash '$SRC/tests/fixtures/collectors/paced_collector.sh' "\$@" || exit
[ -z "\${CV_BROKEN_ARCHIVE:-}" ] || echo "not an archive" >"\$(dirname "\$files")/cvreport.tgz"
SH
cv_collector "$WORK/collector"
PAGE="Review the report"
QUESTION="Are you sure you want to cancel submitting the problem report?"

# --- OBFUSCATE=yes checks the box; view a file, leave one out, send ----------
printf '10.9.8.7 cv1.example.net\n' >>/etc/hosts
cv_service_config OBFUSCATE=yes
tui_to_collection
tui_wait_for "[*] Replace host names, addresses and user names" 20
grep -qE 'etc/cvctl/cvctl.conf +[0-9]+ B +2 +1 ' "$CV_SCREEN" || cv_fail "no row: 2 masked, 1 line"
expect_contains "$CV_SCREEN" "dmesg: 'dmesg' is not installed"
expect_contains "$CV_SCREEN" "etc/cvctl/cvctl.conf:4: a private key header"

# The files by name: the manifest, the skipped list, the description, then ours.
tui_keys Down Down Down Enter
tui_wait_for ">> a private key header: -----BEGIN PRIVATE KEY-----"
tui_keys Escape
tui_keys Down Space
tui_wait_for "[*] sysinfo/cvlist.txt"
tui_keys F12
tui_wait_for "Names in this report were replaced; the map is in" 20
expect_contains "$CV_SCREEN" "/var/lib/cvreport/obfuscation.map"
tui_keys Enter
tui_wait_for "Submit report" 20
tui_keys Enter
tui_wait_for "Congratulations!" 30
tui_keys Enter
tui_wait_exit
expect_status 0

# The sent archive lacks the file left out with Space and the replaced name.
tar tzf "$CV_RECORDS/$(cv_requests part report stored)" >"$WORK/sent"
expect_lacks "$WORK/sent" "sysinfo/cvlist.txt"
tar xzOf "$CV_RECORDS/$(cv_requests part report stored)" --wildcards '*etc/cvctl/cvctl.conf' >"$WORK/sent-conf"
expect_contains "$WORK/sent-conf" "server = "
expect_lacks "$WORK/sent-conf" "cv1.example.net"
cv_service_config

# --- Cancel keeps the archive; the page fits the smallest terminal -------------
CV_TUI_ROWS=24
tui_to_collection
tui_wait_for "$PAGE" 20
grep -qF "│ Next │" "$CV_SCREEN" || cv_fail "the page's buttons are off the screen"
tui_keys Escape
tui_wait_for "$QUESTION"
tui_keys Enter # "No": the page comes back
tui_wait_gone "$QUESTION"
tui_wait_for "$PAGE"
tui_keys Escape
tui_wait_for "$QUESTION"
tui_keys Left Enter
tui_wait_exit
kept=$(cv_kept_reports | tail -n 1)
[ -n "$kept" ] || cv_fail "the canceled report was not kept"
cmp -s "$kept/cvreport.tgz" "$CV_OBSERVE/archive.tgz" || cv_fail "the kept archive differs"

# --- an archive the review cannot read goes straight on ----------------------
# (REVIEW=no going straight on, cancel.sh and upload_failures.sh rely on.)
TUI_ENV=(CV_BROKEN_ARCHIVE=1)
tui_to_collection
tui_wait_for "could not be prepared for review" 20
tui_keys Enter
tui_wait_for "Submit report" 20
! tui_wrote "$PAGE" || cv_fail "the review page was shown for an unreadable archive"
tui_keys Left Enter
tui_wait_for "$QUESTION"
tui_keys Left Enter
tui_wait_exit
expect_contains /var/log/cvreport.log "Error: the review could not be prepared"

cv_pass
