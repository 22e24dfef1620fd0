#!/usr/bin/env bash
# No secret seeded on the host reaches the archive: keys and credential files are withheld, secret values masked, links not followed.
# shellcheck source-path=SCRIPTDIR source=../../common.sh
source "$(dirname "$0")/../../common.sh"

COLLECTOR=/usr/libexec/cvreport/cvreport_collector
cv_collector "$SRC/scripts/cvreport_collector"

# Every value here is unique, so finding one anywhere in the archive means it leaked.
secrets=(
  hunter2-secret tok-abc123 ppass-77 old-pw-0042 s3-key-9911 p4ss-yaml yaml-key-5566
  reg-pass-8080 json-tok-3141 xml-pw-2718 xml-attr-1618 netrc-pw-4242 lic-key-1234
  submit-pw-5150 proxy-pw-6060 log-pw-9090 log-inline-pw-1111 bearer-tok-2323
  ps-pw-3030 ps-opt-pw-2020 inv-pw-8888 inv-pw-7777 conf-in-comment-5757
  ShadowHashUnique777 GShadowHashUnique778 NodeKeyBodyUnique42 ServerPemKeyBodyUnique43
  HostKeyBodyUnique44 EtcSshHostKeyUnique45 JsonPemKeyUnique46 LogPemKeyUnique47
)

# --- fixtures: a host full of secrets ---------------------------------------

mkdir -p /etc/cv/keys /etc/cv/tls /etc/cv/ssh /etc/ssh
cat >/etc/cv/cv.conf <<'EOF'
# Corvanta node settings
NODE_NAME=node-east-1
ADMIN_PASSWORD="hunter2-secret"
API_TOKEN=tok-abc123
HTTP_PROXY=http://puser:ppass-77@proxy:3128
#OLD_PASSWORD=old-pw-0042
export STORAGE_SECRET='s3-key-9911'
EOF
cat >/etc/cv/cluster.yaml <<'EOF'
cluster:
  name: alpha
  db_password: p4ss-yaml
  auth:
    api_key: "yaml-key-5566"
  registry: https://reg-user:reg-pass-8080@registry.example.net/v2
EOF
cat >/etc/cv/cluster.json <<'EOF'
{"name": "alpha", "accessToken": "json-tok-3141", "port": 8443}
EOF
cat >/etc/cv/node.xml <<'EOF'
<node><password>xml-pw-2718</password><user name="ops" secret="xml-attr-1618"/></node>
EOF
cat >/etc/cv/keys/node.key <<'EOF'
-----BEGIN RSA PRIVATE KEY-----
NodeKeyBodyUnique42
-----END RSA PRIVATE KEY-----
EOF
cat >/etc/cv/tls/server.pem <<'EOF'
-----BEGIN CERTIFICATE-----
MIIBszCCAVmgAwIBAgIUcertificatebody
-----END CERTIFICATE-----
-----BEGIN PRIVATE KEY-----
ServerPemKeyBodyUnique43
-----END PRIVATE KEY-----
EOF
printf -- '-----BEGIN OPENSSH PRIVATE KEY-----\nHostKeyBodyUnique44\n-----END OPENSSH PRIVATE KEY-----\n' \
  >/etc/cv/ssh/ssh_host_ed25519_key
printf -- '-----BEGIN OPENSSH PRIVATE KEY-----\nEtcSshHostKeyUnique45\n-----END OPENSSH PRIVATE KEY-----\n' \
  >/etc/ssh/ssh_host_rsa_key
printf 'machine repo.example.net login deploy password netrc-pw-4242\n' >/etc/cv/.netrc
# Collected text is data: a file name and content that would run commands if evaluated.
# shellcheck disable=SC2016
printf 'NOTE=`touch cv-pwned-content` $(touch cv-pwned-content)\n' >'/etc/cv/odd $(touch cv-pwned-name).conf'
# shellcheck disable=SC2016
printf 'root:$6$salt$ShadowHashUnique777:19000:0:99999:7:::\n' >/etc/shadow
printf 'root:GShadowHashUnique778::\n' >/etc/gshadow
# Links that would lead the copy out of /etc/cv, or well-known files made to point at secrets.
ln -s /etc/shadow /etc/cv/shadow-link
ln -s /etc/shadow /etc/cv/notes.conf
ln -s /etc/ssh /etc/cv/hostkeys
rm -f /etc/resolv.conf
ln -s /etc/shadow /etc/resolv.conf

printf 'HTTP_PROXY=http://puser:ppass-77@proxy:3128\nCV_LICENSE_KEY=lic-key-1234\nCV_ZONE=east\n' >/etc/sysconfig/cv
cv_config "SUBMIT_URI=https://support.example.net/submit" "SUBMIT_USER=reporter" \
  "SUBMIT_PASSWORD=submit-pw-5150" "HTTP_PROXY=proxy.example.net:3128" \
  "HTTP_PROXY_PASSWORD=proxy-pw-6060" "# SUBMIT_PASSWORD=conf-in-comment-5757"

cat >/var/log/cvreport.log <<'EOF'
Dec  1 03:00:01 cvreport: connecting to https://loguser:log-pw-9090@api.example.net/submit
Dec  1 03:00:02 cvreport: retry with password=log-inline-pw-1111 user=reporter
Dec  1 03:00:03 cvreport: sent Authorization: Bearer bearer-tok-2323
Dec  1 03:00:04 cvreport: reply {"tls": "-----BEGIN PRIVATE KEY-----\nJsonPemKeyUnique46\n-----END PRIVATE KEY-----"}
Dec  1 03:00:05 cvreport: dumped key
-----BEGIN EC PRIVATE KEY-----
LogPemKeyUnique47
-----END EC PRIVATE KEY-----
Dec  1 03:00:06 cvreport: done
EOF

# A process whose command line carries a credential URL and a password option,
# in a session of its own so that its sleep goes with it at the end.
setsid bash -c 'sleep 600; :' http://psuser:ps-pw-3030@mirror.example.net/ --password ps-opt-pw-2020 \
  </dev/null >/dev/null 2>&1 &
ps_pid=$!
cv_on_exit "kill -- -$ps_pid"

cv_overlay /usr/sbin
cat >/usr/sbin/cvsysinfo <<'EOF'
#!/bin/bash
cat >"$1" <<'XML'
<inventory>
  <admin_password>inv-pw-8888</admin_password>
  <repo>ftp://invuser:inv-pw-7777@files.example.net/pub</repo>
  <hostname>node-east-1</hostname>
</inventory>
XML
EOF
chmod 0755 /usr/sbin/cvsysinfo

WORKDIR=$(mktemp -d /tmp/cvreport.XXXXXX)
FILES=$WORKDIR/files
mkdir -m 0700 "$FILES"
echo "Full name: Ada Admin" >"$FILES/description"
# Entries already in FILES_DIR with the collector's section names, pointing out of it.
mkdir -p "$WORK/outside"
ln -s "$WORK/outside" "$FILES/system"
ln -s "$WORK/outside/manifest.txt" "$WORK/collector-link-target" 2>/dev/null || true
ln -s "$WORK/outside" "$FILES/logs"

# --- the run ----------------------------------------------------------------

set +e
(cd "$WORK" && "$COLLECTOR" "$FILES") >"$OUT" 2>"$ERR" </dev/null
STATUS=$?
set -e
expect_status 0
archive=$WORKDIR/cvreport.tgz
[ -f "$archive" ] || cv_fail "no archive"

X=$WORK/x
mkdir -p "$X"
tar xzf "$archive" -C "$X"
tar tzvf "$archive" >"$WORK/listing"

# Nothing secret anywhere: file contents, and member names too.
for s in "${secrets[@]}"; do
  hits=$(grep -rlF -- "$s" "$X" || true)
  expect_eq "$hits" "" "files in the archive holding [$s]"
  expect_lacks "$WORK/listing" "$s"
done

# Masked values keep their keys, and what is not secret stays readable.
conf=$X/config/etc/cv/cv.conf
expect_contains "$conf" 'ADMIN_PASSWORD=********'
expect_contains "$conf" 'API_TOKEN=********'
expect_contains "$conf" 'HTTP_PROXY=http://********@proxy:3128'
expect_contains "$conf" '#OLD_PASSWORD=********'
expect_contains "$conf" "export STORAGE_SECRET=********"
expect_contains "$conf" 'NODE_NAME=node-east-1'
yaml=$X/config/etc/cv/cluster.yaml
expect_contains "$yaml" '  db_password: ********'
expect_contains "$yaml" '    api_key: ********'
expect_contains "$yaml" '  auth:'
expect_contains "$yaml" '  name: alpha'
expect_contains "$yaml" 'registry: https://********@registry.example.net/v2'
expect_contains "$X/config/etc/cv/cluster.json" '"accessToken": "********"'
expect_contains "$X/config/etc/cv/cluster.json" '"port": 8443'
expect_contains "$X/config/etc/cv/node.xml" '<password>********</password>'
expect_contains "$X/config/etc/cv/node.xml" 'secret="********"'
expect_contains "$X/config/etc/cv/node.xml" 'name="ops"'
expect_contains "$X/config/etc/cvreport.conf" 'SUBMIT_PASSWORD=********'
expect_contains "$X/config/etc/cvreport.conf" 'HTTP_PROXY_PASSWORD=********'
expect_contains "$X/config/etc/cvreport.conf" 'SUBMIT_USER=reporter'
expect_contains "$X/config/etc/sysconfig/cv" 'HTTP_PROXY=http://********@proxy:3128'
expect_contains "$X/config/etc/sysconfig/cv" 'CV_LICENSE_KEY=********'
expect_contains "$X/config/etc/sysconfig/cv" 'CV_ZONE=east'
expect_contains "$X/logs/cvreport.log" 'https://********@api.example.net/submit'
expect_contains "$X/logs/cvreport.log" 'password=******** user=reporter'
expect_contains "$X/logs/cvreport.log" 'Dec  1 03:00:06 cvreport: done'
expect_contains "$X/logs/cvreport.log" '[private key removed by cvreport]'
expect_contains "$X/processes/ps.txt" 'http://********@mirror.example.net/'
expect_contains "$X/processes/ps.txt" '--password ********'
expect_contains "$X/inventory/cvsysinfo.xml" '<admin_password>********</admin_password>'
expect_contains "$X/inventory/cvsysinfo.xml" 'ftp://********@files.example.net/pub'
expect_contains "$X/inventory/cvsysinfo.xml" '<hostname>node-east-1</hostname>'

# Key and credential files are left out, and the list of skipped items says so.
for gone in node.key server.pem ssh_host_ .netrc shadow notes.conf hostkeys resolv.conf; do
  expect_lacks "$WORK/listing" "$gone"
done
skipped=$X/collector/skipped.txt
expect_contains "$skipped" "/etc/cv/keys/node.key: withheld"
expect_contains "$skipped" "/etc/cv/tls/server.pem: withheld"
expect_contains "$skipped" "/etc/cv/ssh/ssh_host_ed25519_key: withheld"
expect_contains "$skipped" "/etc/resolv.conf: withheld"
# Links are not members either: what is packed is what the collector wrote.
links=$(grep -c '^l' "$WORK/listing" || true)
expect_eq "$links" "0" "symbolic links in the archive"

# The oddly named file came through as data, and nothing it said was run.
# shellcheck disable=SC2016
grep -qF 'config/etc/cv/odd $(touch cv-pwned-name).conf' "$WORK/listing" || cv_fail "the oddly named file is missing"
# shellcheck disable=SC2016
expect_contains "$X/config/etc/cv/odd \$(touch cv-pwned-name).conf" 'NOTE=`touch cv-pwned-content`'
pwned=$(find "$WORK" "$WORKDIR" / /tmp -maxdepth 1 -name 'cv-pwned-*' 2>/dev/null || true)
expect_eq "$pwned" "" "files made by collected text"

# Writes stayed inside FILES_DIR: the links planted there were replaced, not written through.
expect_eq "$(ls -A "$WORK/outside")" "" "files written through a planted link"
if [ -L "$FILES/system" ] || [ ! -d "$FILES/system" ]; then
  cv_fail "the planted link in FILES_DIR was kept"
fi

cv_pass
