#!/usr/bin/env bash
# Starts the local Firebird server when it is not running, and exports ISC_USER and
# ISC_PASSWORD from the Debian password file. Source it: . scripts/start-firebird.sh
fb_pwfile=/etc/firebird/3.0/SYSDBA.password
fb_up() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
if ! fb_up; then
  if [ "$(id -u)" -eq 0 ]; then /etc/init.d/firebird3.0 start >/dev/null
  else sudo /etc/init.d/firebird3.0 start >/dev/null; fi
  for _ in $(seq 1 50); do fb_up && break; sleep 0.2; done
fi
fb_up || { echo "O servidor Firebird não iniciou em 127.0.0.1:3050" >&2; return 1 2>/dev/null || exit 1; }
if [ -r "$fb_pwfile" ]; then
  # shellcheck disable=SC1090
  . "$fb_pwfile"
else
  eval "$(sudo cat "$fb_pwfile")"
fi
export ISC_USER ISC_PASSWORD
unset fb_pwfile
