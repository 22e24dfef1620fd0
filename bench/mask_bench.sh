#!/usr/bin/env bash
# Masking benchmark: the collector's masking plus cvreport's second scan over
# a 64 MiB log and a 16 MiB configuration tree (128 files), against gzip -1
# of the same bytes in the same run (one gzip for the log, one per file for
# the tree, as the masking runs one filter per file). Targets: masking plus
# scan at most 6 times gzip -1 for the log and 9 times for the tree.
#
#   bench/mask_bench.sh [LOG_MIB] [CONFIG_MIB] [ROUNDS]   (defaults 64, 16, 3)
source "$(dirname "$0")/bench_lib.sh"
bench_program bench/cv_attention_scan
SCAN=$PROGRAM
log_mib=${1:-64}
config_mib=${2:-16}
rounds=${3:-3}
files=128

bench_workdir maskbench
mkdir -p "$WORK/log" "$WORK/config" "$WORK/masked/log" "$WORK/masked/config"

python3 - "$WORK" "$log_mib" "$config_mib" "$files" <<'PY'
import random, sys
work, log_mib, config_mib, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(7)
# Most log lines name nothing secret; one in twenty does (sshd's publickey,
# sudo's PWD, a password= field, a URL with a user).
plain_log = ["Dec  1 03:{m:02d}:{s:02d} node-east-1 " + t for t in [
    "cvd[{p}]: container {c} started in {ms} ms", "api[{p}]: GET /v1/containers/{c} 200 {ms}ms user=ops",
    "kernel: [{p}.{ms}] cv{c}: link up, 1000 Mbps full duplex",
    "systemd[1]: Started cv-container@{c}.service.", "cvd[{p}]: memdedup merged {ms} pages of container {c}",
    "cron[{p}]: (root) CMD (/usr/sbin/cvctl backup {c})",
]]
secret_log = ["Dec  1 03:{m:02d}:{s:02d} node-east-1 " + t for t in [
    "sshd[{p}]: Accepted publickey for ops from 192.0.2.{o} port {port} ssh2",
    "sudo: ops : TTY=pts/0 ; PWD=/home/ops ; USER=root ; COMMAND=/usr/sbin/cvctl list",
    "api[{p}]: login password={c}x{ms} user=reporter",
    "cvd[{p}]: pulling https://ops:pw{ms}@registry.example.net/cv/{c}",
]]
# Configuration is denser: one line in eight names a secret.
plain_config = [
    "NODE_NAME=node-east-{c}", "<add key=\"Db.Host\" value=\"db{c}.example.net\"/>", "  timeout: {ms}s",
    "# comment about container {c}", "listen 0.0.0.0:{port}", "MAX_CONTAINERS={c}", "  replicas: {o}",
]
secret_config = [
    "DB_PASSWORD=\"pw-{c}-{ms}\"", "api_token: tok-{c}{ms}", "url = https://ops:pw{ms}@repo.example.net/cv",
    "password requisite pam_pwquality.so retry=3",
]
def fill(t):
    return t.format(m=rnd.randrange(60), s=rnd.randrange(60), p=rnd.randrange(1, 99999),
                    c=rnd.randrange(100, 999), ms=rnd.randrange(1, 9999), o=rnd.randrange(1, 254),
                    port=rnd.randrange(1024, 65535))
def write(path, plain, secret, share, size):
    with open(path, "w") as out:
        n = 0
        while n < size: n += out.write(fill(rnd.choice(secret if rnd.random() < share else plain)) + "\n")
write(f"{work}/log/messages", plain_log, secret_log, 1 / 20, log_mib << 20)
for i in range(files):
    write(f"{work}/config/file{i:03d}.conf", plain_config, secret_config, 1 / 8,
          (config_mib << 20) // files)
PY

# Each case runs in a shell of its own holding the collector's own masking
# functions, so that it can be timed as one command.
{
  printf "set -euo pipefail\nexport LC_ALL=C\nMASK='********' WORK=%q SCAN=%q\n" "$WORK" "$SCAN"
  sed -n '/^# --- masking/,/^# --- the collection/p' "${CV_COLLECTOR:-$SRC/scripts/cvreport_collector}"
  cat <<'EOF'
gzip_log() { gzip -1 <"$WORK/log/messages" >/dev/null; }
gzip_config() { for f in "$WORK"/config/*; do gzip -1 <"$f" >/dev/null; done; }
mask_log() { mask_stream text <"$WORK/log/messages" >"$WORK/masked/log/messages"; }
mask_config() {
  for f in "$WORK"/config/*; do mask_stream config <"$f" >"$WORK/masked/config/${f##*/}"; done
}
scan_log() { mask_log && "$SCAN" "$WORK/masked/log"; }
scan_config() { mask_config && "$SCAN" "$WORK/masked/config"; }
"$@"
EOF
} >"$WORK/run"
for run in gzip_log mask_log scan_log gzip_config mask_config scan_config; do
  bench_measure "$run" 0 bash "$WORK/run" "$run"
done
r_log=$(bench_ratio "$scan_log_wall" "$gzip_log_wall")
r_config=$(bench_ratio "$scan_config_wall" "$gzip_config_wall")
bench_row "input (wall s)" "gzip -1" masking "mask+scan" ratio target "mask ratio"
bench_row "log, ${log_mib} MiB" "$gzip_log_wall" "$mask_log_wall" "$scan_log_wall" "$r_log" "<= 6" \
  "$(bench_ratio "$mask_log_wall" "$gzip_log_wall")"
bench_row "config, ${config_mib} MiB, $files files" "$gzip_config_wall" "$mask_config_wall" \
  "$scan_config_wall" "$r_config" "<= 9" "$(bench_ratio "$mask_config_wall" "$gzip_config_wall")"
bench_verdict "time of masking and scan to gzip -1, log" "$r_log" 6
bench_verdict "time of masking and scan to gzip -1, configuration" "$r_config" 9
bench_end
