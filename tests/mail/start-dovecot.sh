#!/usr/bin/env bash
# Starts a throw-away POP3 server (Debian's dovecot-pop3d) for the mail tests:
#   start-dovecot.sh FOLDER PLAIN_PORT TLS_PORT [OWNER_PID]
# Everything lives in FOLDER (an empty folder the caller made and removes): the
# configuration, a test authority (ca.pem) and a second one that signed nothing
# (other-ca.pem), a server certificate for "localhost" signed by the first, the users and
# their Maildirs, the logs and the server's sockets. The server listens on 127.0.0.1 only:
# plain POP3 on PLAIN_PORT, POP3 over TLS on TLS_PORT; and on 127.0.0.2 plain POP3 on
# PLAIN_PORT as well. It refuses log-ins in plain text: a client must first turn the
# connection into TLS with STLS, except from the server's own address (dovecot trusts a
# client whose address is the server's, so one on 127.0.0.1 connecting to 127.0.0.2 is
# a client from elsewhere). The certificate names localhost and 127.0.0.2.
#
# Users: "alice" (password "alice pw") with 3 messages, "carol" ("carol pw") with 1 for
# tests that deliver more, and "empty" ("empty pw") with none. Log-in failures are
# answered at once.
#
# When OWNER_PID is given, a watcher stops the server as soon as that process has ended,
# so a test that dies still leaves nothing running. Exit codes: 0 started and accepting,
# 77 dovecot is not installed, 1 it did not start (FOLDER/dovecot.log tells why).
set -euo pipefail

folder=$1
plain_port=$2
tls_port=$3
owner_pid=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

dovecot=$(command -v dovecot || true)
[ -n "$dovecot" ] || dovecot=/usr/sbin/dovecot
if [ ! -x "$dovecot" ] || [ ! -x /usr/lib/dovecot/pop3-login ]; then
  echo "dovecot-pop3d is not installed (scripts/install-deps.sh installs it)" >&2
  exit 77
fi

folder=$(cd "$folder" && pwd)
# The server's unprivileged processes must reach their sockets and the Maildirs.
chmod 0711 "$folder"
mkdir -p "$folder/run" "$folder/state"

# A test authority, a second unrelated one, and the server's certificate for localhost.
(
  cd "$folder"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Quorvel Test Authority" -keyout ca.key -out ca.pem 2>/dev/null
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Quorvel Other Authority" -keyout other-ca.key -out other-ca.pem 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.2\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile server.ext -out server.pem 2>/dev/null
  chmod 0644 server.pem ca.pem other-ca.pem
)

# Who the server's processes run as. As root: the package's own unprivileged users, and
# "nobody" owns the mail. Otherwise the server runs entirely as the calling user.
if [ "$(id -u)" -eq 0 ]; then
  login_user=dovenull
  internal_user=dovecot
  mail_uid=$(id -u nobody)
  mail_gid=$(id -g nobody)
  first_valid_uid=1
else
  login_user=$(id -un)
  internal_user=$(id -un)
  mail_uid=$(id -u)
  mail_gid=$(id -g)
  first_valid_uid=$mail_uid
fi

cat > "$folder/users" <<EOF
alice:{PLAIN}alice pw:$mail_uid:$mail_gid::$folder/mail/alice
carol:{PLAIN}carol pw:$mail_uid:$mail_gid::$folder/mail/carol
empty:{PLAIN}empty pw:$mail_uid:$mail_gid::$folder/mail/empty
EOF
chmod 0644 "$folder/users"

for user in alice carol empty; do
  mkdir -p "$folder/mail/$user/Maildir/"{cur,new,tmp}
done
message() {
  printf 'From: sender@example.org\r\nTo: %s@localhost\r\nSubject: Test %s\r\n\r\nBody %s\r\n' "$1" "$2" "$2" \
    > "$folder/mail/$1/Maildir/new/100000000$2.M1P1.test"
}
for n in 1 2 3; do message alice "$n"; done
message carol 1
if [ "$(id -u)" -eq 0 ]; then
  chown -R "$mail_uid:$mail_gid" "$folder/mail"
fi

cat > "$folder/dovecot.conf" <<EOF
instance_name = quorvel-test-$$
base_dir = $folder/run
state_dir = $folder/state
log_path = $folder/dovecot.log
protocols = pop3
listen = 127.0.0.1, 127.0.0.2
default_login_user = $login_user
default_internal_user = $internal_user
first_valid_uid = $first_valid_uid
disable_plaintext_auth = yes
auth_mechanisms = plain
auth_failure_delay = 0
stats_writer_socket_path =
ssl = yes
ssl_cert = <$folder/server.pem
ssl_key = <$folder/server.key
mail_location = maildir:~/Maildir
passdb {
  driver = passwd-file
  args = $folder/users
}
userdb {
  driver = passwd-file
  args = $folder/users
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1, 127.0.0.2
    port = $plain_port
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $tls_port
    ssl = yes
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
EOF

"$dovecot" -c "$folder/dovecot.conf" || { cat "$folder/dovecot.log" >&2 2>/dev/null || true; exit 1; }

# Ready when both ports accept; give up after ten seconds.
for _ in $(seq 100); do
  if [ -s "$folder/run/master.pid" ] && (exec 3<>"/dev/tcp/127.0.0.1/$plain_port") 2>/dev/null &&
    (exec 3<>"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null; then
    if [ -n "$owner_pid" ]; then
      # Stops the server once the owner has ended (or only lingers unreaped), and in any
      # case after an hour; the master is told apart by its configuration path.
      master=$(cat "$folder/run/master.pid")
      nohup bash -c '
        for _ in $(seq 3600); do
          state=$(awk "/^State:/ { print \$2 }" "/proc/$1/status" 2>/dev/null)
          [ -n "$state" ] && [ "$state" != Z ] || break
          sleep 1
        done
        grep -qF "$3" "/proc/$2/cmdline" 2>/dev/null && kill -TERM -- "-$2"' \
        watch-owner "$owner_pid" "$master" "$folder/dovecot.conf" >/dev/null 2>&1 &
      echo $! > "$folder/watcher.pid"
    fi
    exit 0
  fi
  sleep 0.1
done
echo "dovecot did not start listening on 127.0.0.1:$plain_port and :$tls_port" >&2
cat "$folder/dovecot.log" >&2 2>/dev/null || true
"$here/stop-dovecot.sh" "$folder" || true
exit 1
