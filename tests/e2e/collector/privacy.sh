#!/usr/bin/env bash
# No secret seeded on the host reaches the archive: keys and credential files are withheld, secret values masked, links not followed.
# shellcheck source-path=SCRIPTDIR source=../../common.sh
source "$(dirname "$0")/../../common.sh"

source "$SRC/tests/sim_host.sh"

COLLECTOR=/usr/libexec/cvreport/cvreport_collector
cv_collector "$SRC/scripts/cvreport_collector"

# A simulated platform host whose running container 101 has secrets in its
# process list, its configuration and a Docker container's environment, for
# the real cvsysinfo that the collector runs. The host's /etc/cv below is
# the test's own.
cp -r "$SRC/tests/fixtures/hosts/mixed" "$WORK/host"
cat >>"$WORK/host/containers/101/ps" <<'EOF'
root        42  0.0  0.1   1000   100 ?        S      Jan 01 mysql -uroot -pInvPsMysqlUnique40 cvdb
root        43  0.0  0.1   1000   100 ?        S      Jan 01 redis-cli -a InvPsRedisUnique41 monitor
root        44  0.0  0.1   1000   100 ?        S      Jan 01 lftp ftp://invuser:inv-pw-7777@files.example.net/pub
EOF
printf 'ROOT_PASSWORD="inv-pw-8888"\n' >>"$WORK/host/containers/101/conf"
cat >"$WORK/host/containers/101/tools/docker/inspect 5d2f8e91c3aa.out" <<'EOF'
[
{
    "Id": "5d2f8e91c3aa",
    "Config": {
        "Env": [
            "MYSQL_ROOT_PASSWORD=InvEnvRootPwUnique42",
            "REDIS_PWD=InvEnvPwdUnique43",
            "API_KEY=InvEnvKeyUnique44",
            "GH_TOKEN=InvEnvTokUnique45",
            "AWS_SECRET=InvEnvSecretUnique46",
            "SMTP_PW=InvEnvPwUnique47",
            "DB_PASS=InvEnvPassUnique48",
            "X_CREDENTIAL=InvEnvCredUnique49",
            "BASIC_AUTH=InvEnvAuthUnique50",
            "APP_SECRET=a<b&InvEnvAmpUnique51",
            "PATH=/usr/bin"
        ]
    }
}
]
EOF
cv_sim_host "$WORK/host"
# The process list of the host is read from the real /proc: the simulated
# one has no /proc/self and misses processes started after it.
umount /proc
printf '#!/bin/bash\nexec %q "$@"\n' "$BIN/cvsysinfo" >/usr/sbin/cvsysinfo
chmod 0755 /usr/sbin/cvsysinfo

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


WORKDIR=$(mktemp -d /tmp/cvreport.XXXXXX)
FILES=$WORKDIR/files
mkdir -m 0700 "$FILES"
echo "Full name: Ada Admin" >"$FILES/description"
# Entries already in FILES_DIR with the collector's section names, pointing out of it.
mkdir -p "$WORK/outside"
ln -s "$WORK/outside" "$FILES/system"
ln -s "$WORK/outside/manifest.txt" "$WORK/collector-link-target" 2>/dev/null || true
ln -s "$WORK/outside" "$FILES/logs"

# --- the corpus: secrets as real hosts hold them ---------------------------

# Each marker is unique; the category before the colon counts it for the
# closing table. Every one must be gone from the archive.
corpus=(
  cmdline:MysqlPwUnique01 cmdline:MysqlPwUnique02 cmdline:MysqlPwUnique03 cmdline:RedisCliUnique04
  cmdline:CurlUserUnique05 cmdline:SshpassUnique06 cmdline:PgEnvUnique07 cmdline:WgetPwUnique08
  cmdline:ApiTokOptUnique09 cmdline:CliSecretUnique10
  config:RequirepassUnique11 config:MasterauthUnique12 config:BindpwUnique13 config:PlainPwUnique14
  config:DbPwdUnique15 config:SmtpPwUnique16 config:LdapPasswdUnique17 config:BackupPassUnique18
  config:XmlKeyValUnique19 config:DsnPwUnique20 config:ProxyNoSchemeUnique21 config:OldRedisUnique22
  config:CredJsonUnique23
  file:ShadowInCvUnique24 file:PuttyKeyUnique25 file:PgpassLineUnique26 file:KeytabUnique27
  file:PemInTxtUnique28
  log:LogColonPwUnique29 log:LogAuthTokUnique30 log:LogCookieUnique31 log:LogSetCookieUnique32
  log:LogBearerUnique33 log:LogBearerEqUnique34 log:SudoMysqlUnique35 log:SudoOptUnique36
  log:LogBasicUnique37 log:LogJsonSecretUnique38 log:LogDbUrlUnique39
  inventory:InvPsMysqlUnique40 inventory:InvPsRedisUnique41 inventory:InvEnvRootPwUnique42
  inventory:InvEnvPwdUnique43 inventory:InvEnvKeyUnique44 inventory:InvEnvTokUnique45
  inventory:InvEnvSecretUnique46 inventory:InvEnvPwUnique47 inventory:InvEnvPassUnique48
  inventory:InvEnvCredUnique49 inventory:InvEnvAuthUnique50 inventory:InvEnvAmpUnique51
)
for entry in "${corpus[@]}"; do secrets+=("${entry#*:}"); done

# Programs whose command lines carry passwords, as the process list shows them.
mkdir -p "$WORK/bin"
for tool in mysql mysqldump mysqladmin redis-cli curl sshpass wget cvbackup; do
  printf '#!/bin/bash\nsleep 600\n' >"$WORK/bin/$tool"
  chmod 0755 "$WORK/bin/$tool"
done
start_marked() { setsid "$@" </dev/null >/dev/null 2>&1 & cv_on_exit "kill -- -$!"; }
start_marked "$WORK/bin/mysql" -u root -pMysqlPwUnique01 cvdb
start_marked "$WORK/bin/mysqldump" --password MysqlPwUnique02 --all-databases
start_marked "$WORK/bin/mysqladmin" -u root -pMysqlPwUnique03 status
start_marked "$WORK/bin/redis-cli" -h 127.0.0.1 -a RedisCliUnique04 ping
start_marked "$WORK/bin/curl" -s -u ops:CurlUserUnique05 https://api.example.net/
start_marked "$WORK/bin/sshpass" -p SshpassUnique06 ssh ops@node-east-2
start_marked bash -c 'PGPASSWORD=PgEnvUnique07 sleep 600; :'
start_marked "$WORK/bin/wget" --user=ops --password=WgetPwUnique08 https://files.example.net/a
start_marked "$WORK/bin/cvbackup" --api-token ApiTokOptUnique09 --client-secret=CliSecretUnique10 --key-size 2048

cat >/etc/cv/redis.conf <<'EOF'
requirepass RequirepassUnique11
masterauth MasterauthUnique12
#requirepass OldRedisUnique22
EOF
cat >/etc/cv/ldap.conf <<'EOF'
binddn cn=cv,dc=example,dc=net
bindpw BindpwUnique13
password PlainPwUnique14
EOF
cat >/etc/cv/services.env <<'EOF'
DB_PWD=DbPwdUnique15
SMTP_PW=SmtpPwUnique16
LDAPPASSWD=LdapPasswdUnique17
BACKUP_PASS=BackupPassUnique18
PROXY=puser:ProxyNoSchemeUnique21@proxy.example.net:3128
CREDENTIALS_JSON={"k":"CredJsonUnique23"}
EOF
cat >/etc/cv/app.config <<'EOF'
<appSettings>
  <add key="Db.Password" value="XmlKeyValUnique19"/>
  <add key="Db.Host" value="db.example.net"/>
</appSettings>
EOF
printf 'connect = scott/DsnPwUnique20@orcl\n' >/etc/cv/db.ini
# Secrets whatever their name: shadow hashes, a PuTTY key, pgpass lines, a
# keytab and a PEM key in files named like notes.
# shellcheck disable=SC2016
printf 'admin:$6$rounds$ShadowInCvUnique24:19000:0:99999:7:::\n' >/etc/cv/backup.txt
printf 'PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nPrivate-Lines: 1\nPuttyKeyUnique25\n' >/etc/cv/ops.ppk
printf 'db.example.net:5432:cvdb:cvuser:PgpassLineUnique26\n' >/etc/cv/dbaccess
printf '\005\002\000\000\000\060KeytabUnique27\n' >/etc/cv/cv.service
printf -- '-----BEGIN RSA PRIVATE KEY-----\nPemInTxtUnique28\n-----END RSA PRIVATE KEY-----\n' >/etc/cv/notes.txt

cat >>/var/log/cvreport.log <<'EOF'
Dec  1 04:00:01 api: login password: LogColonPwUnique29
Dec  1 04:00:02 api: request X-Auth-Token: LogAuthTokUnique30
Dec  1 04:00:03 api: request Cookie: session=LogCookieUnique31; lang=en
Dec  1 04:00:04 api: reply Set-Cookie: sid=LogSetCookieUnique32; Path=/; HttpOnly
Dec  1 04:00:05 api: request Authorization: Bearer LogBearerUnique33
Dec  1 04:00:06 api: env Authorization=Bearer LogBearerEqUnique34
Dec  1 04:00:07 sudo: ops : TTY=pts/0 ; PWD=/root ; USER=root ; COMMAND=/usr/bin/mysql -pSudoMysqlUnique35 cvdb
Dec  1 04:00:08 sudo: ops : TTY=pts/0 ; PWD=/root ; USER=root ; COMMAND=/usr/bin/cvbackup --password SudoOptUnique36
Dec  1 04:00:09 api: request Proxy-Authorization: Basic LogBasicUnique37
Dec  1 04:00:10 api: config {"secret": "LogJsonSecretUnique38", "port": 8443}
Dec  1 04:00:11 api: connecting to postgres://cvuser:LogDbUrlUnique39@db.example.net/cvdb
EOF

# Forms of secrets beyond KEY=value, each written once into a configuration
# file and once into the log (%s: the marker), so that both rule sets meet it.
forms=(
  'machine repo.example.net login deploy password %s' 'default login anon password %s'
  'machine mirror.example.net login ops account %s' '<add key="Smtp.Password" value="%s"/>'
  '<add value="%s" key="Ldap.Password"/>' "<setting key='Api.Token' value='%s'/>"
  'dsn = "ops:%s@tcp(db.example.net:3306)/cvdb"' 'amqp = ops:%s@mq.example.net'
  'ops:%s@unix(/run/mysqld.sock)/cvdb' 'conn = Server=db;User Id=sa;Password=%s;Database=cv'
  'conn = Server=db; Pwd = %s ; Database=cv' 'openssl rsa -passin pass:%s -in a.key'
  'openssl pkcs12 -passout pass:%s -in a.p12' 'curl -H "X-Api-Key: %s" https://api.example.net/'
  "curl -H 'X-Auth-Token: %s' https://api.example.net/" 'curl --header "X-Secret-Token:%s" https://x/'
  'curl --oauth2-bearer %s https://api.example.net/' 'cvctl --token %s list'
  'app: login Password:%s accepted' 'app: session token:%s' 'cache = cvuser:%s@cache.example.net'
)
# shellcheck disable=SC2059 # the forms are the formats
for i in "${!forms[@]}"; do
  printf "${forms[i]}\n" "FormConf${i}Unique" >>/etc/cv/forms.conf
  printf "Dec  1 06:00:00 ${forms[i]}\n" "FormLog${i}Unique" >>/var/log/cvreport.log
  secrets+=("FormConf${i}Unique" "FormLog${i}Unique")
done
# Password hashes in htpasswd form, whatever the file is called: withheld.
# shellcheck disable=SC2016
printf 'ops:$apr1$salt$HtApr1Unique\n' >/etc/cv/site.users
printf 'ops:{SHA}HtShaUnique=\n' >/etc/cv/ldap.users
secrets+=(HtApr1Unique HtShaUnique)

# Look-alikes: configuration and log lines that name passwords, keys or
# tokens but hold none. Each must come through exactly as written.
keep_config=(
  'PasswordAuthentication no' 'ChallengeResponseAuthentication no' 'PubkeyAuthentication yes'
  'AuthorizedKeysFile .ssh/authorized_keys' 'MaxAuthTries 6' 'PasswordExpiry 90'
  'passwd: files systemd' 'shadow: files' 'gshadow: files'
  'password_min_length = 8' 'password_hash_algorithm = sha512' 'TOKEN_TTL=3600'
  'KEY_ROTATION_DAYS=30' 'PASSWORD_MIN_AGE=1' 'key_size = 2048' 'auth_method: digest'
  'token_expiry: 30m' 'secret_path=/run/cv/secret' 'KeyFile=/etc/cv/tls/server.crt'
  'ssl_cert_file = /etc/cv/tls/server.crt' 'SUBMIT_USER=reporter' 'UsePAM yes'
  'auth sufficient pam_unix.so nullok try_first_pass' 'password requisite pam_pwquality.so retry=3'
  'password [success=1 default=ignore] pam_unix.so obscure sha512' 'account required pam_unix.so'
  'session optional pam_keyinit.so revoke' '-session optional pam_systemd.so'
  'auth include system-auth' 'password substack system-auth' '"tokenTtl": 3600' 'tokenTtl: 3600'
  '"secretName": "cv-tls"' 'keyRotationDays = 30' 'openssl rsa -passin env:CV_KEY_PASS -in a.key'
  'openssl rsa -passin file:/run/cv/pass -in a.key' '"username": "ops"'
  'source = rsync://mirror@files.example.net/pub/' 'contact = mailto:ops@example.net'
)
keep_log=(
  'Failed password for invalid user admin from 192.0.2.5 port 22 ssh2'
  'Accepted publickey for ops from 192.0.2.6 port 22 ssh2'
  'pam_unix(sshd:auth): authentication failure; logname= uid=0 euid=0'
  'Token refresh scheduled in 300s'
  'session opened for user root by (uid=0)'
  'Started user@1000.service - User Manager for UID 1000.'
  'Created symlink multi-user.target.wants/getty@tty1.service'
  'key rotation finished for 3 nodes'
  'sudo: ops : TTY=pts/0 ; PWD=/home/ops ; USER=root ; COMMAND=/usr/bin/ls' 'OLDPWD=/root'
  '"username": "ops"' 'psql -U cvadmin -h db.example.net' 'pg_dump --username=cvadmin cvdb'
  'scp backup.tgz ops@node-east-2:/srv/' 'scp ops@node-east-2:/srv/a.tgz /tmp/'
  'rsync -a rsync://mirror@files.example.net/pub/ /srv/' 'git clone ssh://ops@node-east-2/cv.git'
  'openssl rsa -passin env:CV_KEY_PASS -in a.key' '{"tokenTtl": 3600, "secretName": "cv-tls"}'
  'curl -H "Accept: application/json" https://api.example.net/' 'mail to mailto:ops@example.net'
  'Password changed for user ops'
)
printf '%s\n' "${keep_config[@]}" >/etc/cv/lookalike.conf
printf 'Dec  1 05:00:00 host: %s\n' "${keep_log[@]}" >>/var/log/cvreport.log

# --- the run ----------------------------------------------------------------

cv_run env -C "$WORK" "$COLLECTOR" "$FILES"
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

# The look-alikes stay readable, every one of them.
for line in "${keep_config[@]}"; do
  grep -qxF -- "$line" "$X/config/etc/cv/lookalike.conf" || cv_fail "look-alike changed: [$line]"
done
for line in "${keep_log[@]}"; do
  expect_contains "$X/logs/cvreport.log" "host: $line"
done
# The inventory is still a well-formed document after masking.
xmllint --noout --relaxng "$SRC/schema/cvsysinfo.rng" "$X/inventory/cvsysinfo.xml" 2>"$WORK/schema.err" ||
  cv_fail "the masked inventory is not valid: $(cat "$WORK/schema.err")"
expect_contains "$X/inventory/cvsysinfo.xml" '&quot;PATH=/usr/bin&quot;'
expect_contains "$X/inventory/cvsysinfo.xml" '&quot;MYSQL_ROOT_PASSWORD=********&quot;,'
expect_contains "$X/processes/ps.txt" 'curl -s -u ops:******** https://api.example.net/'
expect_contains "$X/processes/ps.txt" '--key-size 2048'
expect_contains "$X/config/etc/cv/services.env" 'PROXY=puser:********@proxy.example.net:3128'
expect_contains "$X/config/etc/cv/db.ini" 'connect = scott/********@orcl'
expect_contains "$X/config/etc/cv/app.config" '<add key="Db.Password" value="********"/>'
expect_contains "$X/config/etc/cv/app.config" '<add key="Db.Host" value="db.example.net"/>'
expect_contains "$X/logs/cvreport.log" 'Authorization: Bearer ********'
expect_contains "$X/logs/cvreport.log" 'COMMAND=/usr/bin/mysql -p******** cvdb'
for gone in backup.txt ops.ppk dbaccess cv.service notes.txt site.users ldap.users; do
  expect_lacks "$WORK/listing" "config/etc/cv/$gone"
done

# Masked values keep their keys, and what is not secret stays readable.
conf=$X/config/etc/cv/cv.conf
expect_contains "$conf" 'ADMIN_PASSWORD=********'
expect_contains "$conf" 'API_TOKEN=********'
expect_contains "$conf" 'HTTP_PROXY=http://puser:********@proxy:3128'
expect_contains "$conf" '#OLD_PASSWORD=********'
expect_contains "$conf" "export STORAGE_SECRET=********"
expect_contains "$conf" 'NODE_NAME=node-east-1'
yaml=$X/config/etc/cv/cluster.yaml
expect_contains "$yaml" '  db_password: ********'
expect_contains "$yaml" '    api_key: ********'
expect_contains "$yaml" '  auth:'
expect_contains "$yaml" '  name: alpha'
expect_contains "$yaml" 'registry: https://reg-user:********@registry.example.net/v2'
expect_contains "$X/config/etc/cv/cluster.json" '"accessToken": "********"'
expect_contains "$X/config/etc/cv/cluster.json" '"port": 8443'
expect_contains "$X/config/etc/cv/node.xml" '<password>********</password>'
expect_contains "$X/config/etc/cv/node.xml" 'secret="********"'
expect_contains "$X/config/etc/cv/node.xml" 'name="ops"'
expect_contains "$X/config/etc/cvreport.conf" 'SUBMIT_PASSWORD=********'
expect_contains "$X/config/etc/cvreport.conf" 'HTTP_PROXY_PASSWORD=********'
expect_contains "$X/config/etc/cvreport.conf" 'SUBMIT_USER=reporter'
expect_contains "$X/config/etc/sysconfig/cv" 'HTTP_PROXY=http://puser:********@proxy:3128'
expect_contains "$X/config/etc/sysconfig/cv" 'CV_LICENSE_KEY=********'
expect_contains "$X/config/etc/sysconfig/cv" 'CV_ZONE=east'
expect_contains "$X/logs/cvreport.log" 'https://loguser:********@api.example.net/submit'
expect_contains "$X/logs/cvreport.log" 'password=******** user=reporter'
expect_contains "$X/logs/cvreport.log" 'Dec  1 03:00:06 cvreport: done'
expect_contains "$X/logs/cvreport.log" '[private key removed by cvreport]'
expect_contains "$X/processes/ps.txt" 'http://psuser:********@mirror.example.net/'
expect_contains "$X/processes/ps.txt" '--password ********'
expect_contains "$X/inventory/cvsysinfo.xml" '<ROOT_PASSWORD>********</ROOT_PASSWORD>'
expect_contains "$X/inventory/cvsysinfo.xml" 'ftp://invuser:********@files.example.net/pub'
expect_contains "$X/inventory/cvsysinfo.xml" '<NODE_NAME>node-east-1</NODE_NAME>'
expect_contains "$X/inventory/cvsysinfo.xml" 'redis-cli -a ******** monitor'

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
