#!/usr/bin/env bash
# Huge logs and configuration files are cut to the collector's per-file cap or line tail, so the archive stays small.
# shellcheck source-path=SCRIPTDIR source=../../common.sh
source "$(dirname "$0")/../../common.sh"

COLLECTOR=/usr/libexec/cvreport/cvreport_collector
cv_collector "$SRC/scripts/cvreport_collector"
CAP=$((4 * 1024 * 1024))

# Without journalctl the collector reads /var/log/syslog, which is what is
# made huge here.
for dir in /usr/sbin /usr/bin /sbin /bin; do
  [ -e "$dir/journalctl" ] || continue
  real=$(cd -P "$dir" && pwd)
  if [ -e "$real/journalctl" ]; then
    grep -q " $real overlay " /proc/mounts || cv_overlay "$real"
    rm -f "$real/journalctl"
  fi
done
! PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH command -v journalctl >/dev/null || cv_fail "could not take journalctl away"

# 50 MB in one line of incompressible text: a line count alone would not bound it.
head -c 37500000 /dev/urandom | base64 -w 0 >/var/log/syslog
# 400000 numbered lines: only the last ones are wanted.
seq -f 'cvreport log line %.0f ........................................' 1 400000 >/var/log/cvreport.log
# A runaway configuration file, also incompressible.
mkdir -p /etc/cv
head -c 15000000 /dev/urandom | base64 >/etc/cv/huge.conf
echo "NODE_NAME=node-east-1" >/etc/cv/cv.conf
# Secrets the cap falls inside, just after MARKER: masking sees a secret by
# its end, so the cut line must go whole, not even its first part kept.
cut_rows=( # SOURCE|LINE|MARKER
  '/etc/cv/proxy.conf|proxy=http://admin:S3cretCut70@proxy.example.net:3128|S3cretCut'
  '/var/log/messages|DB_PASSWORD="correct horse battery staple"|correct horse'
  '/etc/cv/app.json|{"password": "CutJson72 staple"}|CutJson'
  '/etc/cv/submit.xml|<SUBMIT_PASSWORD>CutXml73 zebra</SUBMIT_PASSWORD>|CutXml'
)
filler=$(printf 'cv-pad %.0s' {1..146}) # 1023-byte lines: the log's tail holds them all
for row in "${cut_rows[@]}"; do
  IFS='|' read -r src line marker <<<"$row"
  rest=${line#*"$marker"} && pad=$((CAP - ${#line} + ${#rest}))
  { head -c $(((pad - 1) / 1023 * 1023)) < <(yes "$filler"); printf '%*s\n%s\nZONE=east\n' $(((pad - 1) % 1023)) '' "$line"; } >"$src"
done

WORKDIR=$(mktemp -d /tmp/cvreport.XXXXXX)
FILES=$WORKDIR/files
mkdir -m 0700 "$FILES"
echo "Full name: Ada Admin" >"$FILES/description"

started=$SECONDS
cv_run "$COLLECTOR" "$FILES"
expect_status 0
[ $((SECONDS - started)) -lt 120 ] || cv_fail "collecting took $((SECONDS - started))s"
archive=$WORKDIR/cvreport.tgz
[ -f "$archive" ] || cv_fail "no archive"
size=$(stat -c %s "$archive")
# Two capped incompressible files make about 6 MiB; uncapped it would be over 45 MiB.
[ "$size" -lt $((10 * 1024 * 1024)) ] || cv_fail "the archive is $size bytes"

X=$WORK/x
mkdir -p "$X"
tar xzf "$archive" -C "$X"
manifest=$X/collector/manifest.txt

# A capped copy is the start of the original up to a line end, then a note;
# a line with no end within the cap is left out whole.
head -n -1 "$X/config/etc/cv/huge.conf" >"$WORK/kept"
kept=$(stat -c %s "$WORK/kept")
[ "$kept" -gt $((CAP - 77)) ] && cmp -s "$WORK/kept" <(head -c "$kept" /etc/cv/huge.conf) || cv_fail "huge.conf keeps $kept bytes"
expect_eq "$(tail -n 1 "$X/config/etc/cv/huge.conf")" "[cvreport: truncated at $CAP bytes]" "huge.conf's note"
expect_eq "$(cat "$X/logs/syslog")" "[cvreport: a line longer than $CAP bytes was left out]" "logs/syslog"
expect_contains "$manifest" "exit=0,truncated,line over $CAP bytes left out"$'\t'"tail -n 5000 /var/log/syslog"
for row in "/etc/cv/huge.conf|" "${cut_rows[@]}"; do
  IFS='|' read -r src line marker <<<"$row"
  grep -qP "\texit=0,truncated\t.*\Q$src\E$" "$manifest" || cv_fail "the manifest does not mark $src truncated"
  [ -z "$marker" ] || expect_eq "$(grep -rlF -- "$marker" "$X")" "" "files holding the cut part of [$line]"
done

# The log tail: whole lines, the newest ones, a bounded number of them.
log=$X/logs/cvreport.log
lines=$(wc -l <"$log")
if [ "$lines" -lt 100 ] || [ "$lines" -gt 20000 ]; then
  cv_fail "logs/cvreport.log has $lines lines"
fi
expect_eq "$(tail -n 1 "$log")" "$(tail -n 1 /var/log/cvreport.log)" "last line of the log tail"
expect_eq "$(head -n 1 "$log")" "$(tail -n "$lines" /var/log/cvreport.log | head -n 1)" "first line of the log tail"
cmp -s "$X/config/etc/cv/cv.conf" /etc/cv/cv.conf || cv_fail "a small file next to a huge one was not copied whole"

cv_pass
