#!/usr/bin/env bash
# Installs what is missing, builds, starts velmora-server with the demo data
# (unless a server already answers on the default address) and the client.
# Stopping the client leaves the server and its data as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VELMORA_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"

address=${VELMORA_SERVER_ADDRESS:-127.0.0.1:4000}
data_dir=${VELMORA_DATA_DIR:-$HOME/.local/share/velmora-server}
health="http://$address/api/v1/system/health"
# The demo account's password; written once to the data directory on first start.
export VELMORA_DEMO_PASSWORD=${VELMORA_DEMO_PASSWORD:-velmora-demo}

if ! curl -fsS "$health" >/dev/null 2>&1; then
  mkdir -p "$data_dir"
  chmod 700 "$data_dir"
  echo "Starting velmora-server on $address (data in $data_dir, log in $data_dir/server.log)"
  nohup "$build_dir/bin/velmora-server" --listen "$address" --data "$data_dir" --demo \
    >>"$data_dir/server.log" 2>&1 &
  for _ in $(seq 1 100); do
    curl -fsS "$health" >/dev/null 2>&1 && break
    sleep 0.1
  done
  curl -fsS "$health" >/dev/null 2>&1 || { echo "velmora-server did not start; see $data_dir/server.log" >&2; exit 1; }
fi

if [ -f "$data_dir/demo-account.json" ]; then
  user=$(sed -n 's/.*"username": *"\([^"]*\)".*/\1/p' "$data_dir/demo-account.json")
  pass=$(sed -n 's/.*"password": *"\([^"]*\)".*/\1/p' "$data_dir/demo-account.json")
  echo "Demo account: $user / $pass (the log-in view shows it too)"
fi
if grep -q 'Created administrator' "$data_dir/server.log" 2>/dev/null; then
  echo "Administrator: see the first lines of $data_dir/server.log (change that password after logging in)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under Xvfb."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/bin/velmora" --server "http://$address" "$@"
fi
exec "$build_dir/bin/velmora" --server "http://$address" "$@"
