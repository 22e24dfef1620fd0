#!/usr/bin/env bash
# The review page between the collection and the submit page: it lists the
# archive's files with their masked values and attention lines, what the
# collector withheld and the attention list; Enter shows a file with its
# attention lines marked, Space marks a file to be left out. Sent, the
# archive lacks the marked file alone, its manifest says so, and every other
# file is byte for byte what was reviewed. Cancel keeps the archive as a
# failed upload does; REVIEW=no goes straight to the submit page; a review
# that cannot be prepared is said and the report goes on to the submit page.
source "$(dirname "$0")/../../common.sh"
source "$SRC/tests/tui.sh"

tui_paced_collector
export CV_PACE_DELAY=0.2
cv_service_start --repid 770051
CONF=$WORK/cvctl.conf
printf '%s\n' "server = cv1.example.net" "password = ********" "token = ********" \
  "-----BEGIN PRIVATE KEY-----" >"$CONF"
# Plants a collected report's files for the paced collector to pack;
# CV_BROKEN_ARCHIVE makes the archive something no review can read.
cat >"$WORK/collector" <<SH
#!/bin/bash
files=\${!#}
mkdir -p "\$files/collector" "\$files/etc/cvctl" "\$files/sysinfo"
cp '$CONF' "\$files/etc/cvctl/cvctl.conf"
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

# --- view a file, leave one out, send -----------------------------------------
cv_service_config
tui_to_collection
tui_wait_for "$PAGE" 20
grep -qE 'etc/cvctl/cvctl.conf +[0-9]+ B +2 +1 ' "$CV_SCREEN" ||
  cv_fail "no row with two masked values and one attention line"
expect_contains "$CV_SCREEN" "dmesg: 'dmesg' is not installed"
expect_contains "$CV_SCREEN" "etc/cvctl/cvctl.conf:4: a private key header"
dir=$(cv_work_dirs)
[ -f "$dir/attention.txt" ] || cv_fail "no attention list beside the archive"

# The files by name: the manifest, the skipped list, the description, then ours.
tui_keys Down Down Down Enter
tui_wait_for ">> a private key header: -----BEGIN PRIVATE KEY-----"
expect_contains "$CV_SCREEN" "password = ********"
tui_keys Escape
tui_wait_gone ">> a private key header"
tui_keys Down Space
tui_wait_for "[*] sysinfo/cvlist.txt"
tui_keys F12
tui_wait_for "Submit report" 20
tui_keys Enter
tui_wait_for "Congratulations!" 30
tui_keys Enter
tui_wait_exit
expect_status 0

# What was reviewed, less the file left out, is what arrived.
mkdir "$WORK/reviewed" "$WORK/sent"
tar xzf "$CV_OBSERVE/archive.tgz" -C "$WORK/reviewed"
tar xzf "$CV_RECORDS/$(cv_requests part report stored)" -C "$WORK/sent"
rm "$WORK/reviewed/sysinfo/cvlist.txt"
printf 'sysinfo/cvlist.txt\texcluded\tby the reporter\n' >>"$WORK/reviewed/collector/manifest.txt"
diff -r "$WORK/reviewed" "$WORK/sent" >&2 ||
  cv_fail "the sent archive is not the reviewed one less the excluded file"
expect_contains /var/log/cvreport.log "Left out of the report by the reporter: sysinfo/cvlist.txt"
rm -f /var/log/cvreport.log

# --- Cancel keeps the archive; the page fits the smallest terminal -------------
CV_TUI_ROWS=24
tui_to_collection
tui_wait_for "$PAGE" 20
[ "$(tui_row_of "$PAGE")" -gt 0 ] || cv_fail "the page hides the banner"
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
expect_status 0
kept=$(cv_kept_reports | tail -n 1)
[ -n "$kept" ] || cv_fail "the canceled report was not kept"
cmp -s "$kept/cvreport.tgz" "$CV_OBSERVE/archive.tgz" || cv_fail "the kept archive differs"
tr -d '\n' <"$CV_SCREEN" | grep -qF "cvreport --send $kept/cvreport.tgz" ||
  cv_fail "no send command"
rm -rf "$kept" /var/log/cvreport.log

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
