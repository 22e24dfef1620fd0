#!/usr/bin/env bash
# The review page: the files with masked values and attention lines, the
# withheld and attention lists; a file viewed, its attention lines marked; a
# file left out, the rest arriving byte for byte; the names replaced when
# the page's box is checked; Cancel keeping the archive;
# REVIEW=no or an archive the review cannot read going straight on.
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
# Sends from the submit page and waits for the wizard to end well.
# shellcheck disable=SC2119 # the wizard's own status is awaited
send_from_submit_page() {
  tui_wait_for "Submit report" 20
  tui_keys Enter
  tui_wait_for "Congratulations!" 30
  tui_keys Enter
  tui_wait_exit
  expect_status 0
}

# --- view a file, leave one out, send -----------------------------------------
cv_service_config
tui_to_collection
tui_wait_for "$PAGE" 20
grep -qE 'etc/cvctl/cvctl.conf +[0-9]+ B +2 +1 ' "$CV_SCREEN" || cv_fail "no row: 2 masked, 1 line"
expect_contains "$CV_SCREEN" "dmesg: 'dmesg' is not installed"
expect_contains "$CV_SCREEN" "etc/cvctl/cvctl.conf:4: a private key header"

# The files by name: the manifest, the skipped list, the description, then ours.
tui_keys Down Down Down Enter
tui_wait_for ">> a private key header: -----BEGIN PRIVATE KEY-----"
expect_contains "$CV_SCREEN" "password = ********"
tui_keys Escape
tui_keys Down Space
tui_wait_for "[*] sysinfo/cvlist.txt"
tui_keys F12
send_from_submit_page

# What was reviewed, less the file left out, is what arrived.
mkdir "$WORK/reviewed" "$WORK/sent"
tar xzf "$CV_OBSERVE/archive.tgz" -C "$WORK/reviewed"
tar xzf "$CV_RECORDS/$(cv_requests part report stored)" -C "$WORK/sent"
rm "$WORK/reviewed/sysinfo/cvlist.txt"
printf 'sysinfo/cvlist.txt\texcluded\tby the reporter\n' >>"$WORK/reviewed/collector/manifest.txt"
diff -r "$WORK/reviewed" "$WORK/sent" >&2 ||
  cv_fail "the sent archive is not the reviewed one less the excluded file"

# --- OBFUSCATE=yes checks the box; Next replaces the names before sending -------
printf '10.9.8.7 cv1.example.net\n' >>/etc/hosts
cv_service_config OBFUSCATE=yes
tui_to_collection
tui_wait_for "[*] Replace host names, addresses and user names" 20
tui_keys F12
tui_wait_for "Names in this report were replaced; the map is in" 20
expect_contains "$CV_SCREEN" "/var/lib/cvreport/obfuscation.map"
tui_keys Enter
send_from_submit_page
tar xzf "$CV_RECORDS/$(cv_requests part report stored)" -O --wildcards '*etc/cvctl/cvctl.conf' '*collector/manifest.txt' \
  >"$WORK/sent-obfuscated"
expect_lacks "$WORK/sent-obfuscated" "cv1.example.net"
expect_contains "$WORK/sent-obfuscated" "# Obfuscated: "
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
tr -d '\n' <"$CV_SCREEN" | grep -qF "cvreport --send $kept/cvreport.tgz" || cv_fail "no hint"

# --- no review: REVIEW=no, and an archive the review cannot read -------------
while read -r setting broken; do
  cv_service_config "$setting"
  TUI_ENV=(${broken:+"$broken"})
  tui_to_collection
  [ -z "$broken" ] || { tui_wait_for "could not be prepared for review" 20 && tui_keys Enter; }
  tui_wait_for "Submit report" 20
  ! tui_wrote "$PAGE" || cv_fail "the review page was shown ($setting $broken)"
  tui_keys Left Enter
  tui_wait_for "$QUESTION"
  tui_keys Left Enter
  tui_wait_exit
done <<'TABLE'
REVIEW=no
REVIEW=yes CV_BROKEN_ARCHIVE=1
TABLE
expect_contains /var/log/cvreport.log "Error: the review could not be prepared"

cv_pass
