#!/usr/bin/env bash
# Installs what is missing, builds, starts velmora-server with the demo data
# (unless a server already answers on the default address) and the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VELMORA_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"

address=${VELMORA_SERVER_ADDRESS:-127.0.0.1:4000}
data_dir=${VELMORA_DATA_DIR:-$HOME/.local/share/velmora-server}
if ! curl -fsS "http://$address/api/v1/health" >/dev/null 2>&1; then
  mkdir -p "$data_dir"
  echo "Starting velmora-server on $address (data in $data_dir, log in $data_dir/server.log)"
  nohup "$build_dir/bin/velmora-server" --listen "$address" --data "$data_dir" --demo \
    >>"$data_dir/server.log" 2>&1 &
  for _ in $(seq 1 50); do
    curl -fsS "http://$address/api/v1/health" >/dev/null 2>&1 && break
    sleep 0.1
  done
  grep -h 'password' "$data_dir/server.log" 2>/dev/null | tail -n 1 || true
fi

display_args=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under Xvfb."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/bin/velmora" --server "http://$address" "$@"
fi
exec "$build_dir/bin/velmora" --server "http://$address" "$@"
