#!/usr/bin/env bash
# Opens the client against the local stand-in server with its demo data: installs what is missing,
# builds the client and the server (nothing else), starts the server on a free loopback port, lays
# out an information file pointing at it beside a copy of the client, runs the client and stops the
# server when the client exits.
# The client runs on the desktop's own session bus, so the desktop's notifications, screen readers
# and link hand-over reach it. Its information file marks the copy ephemeral: the sign-in is kept
# in memory and the preferences in a temporary folder, so the desktop's keyring and settings are
# never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a desktop session" >&2
  exit 1
fi
"$root/scripts/install-deps.sh" x11-utils
if [ -n "${DISPLAY:-}" ] && ! timeout 10 xdpyinfo >/dev/null 2>&1; then
  echo "run-demo.sh: the display \"$DISPLAY\" does not answer; run it in a desktop session" >&2
  exit 1
fi
build="$root/build/demo"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tellwick devserver

demo=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$demo"
}
trap cleanup EXIT

"$build/devserver/devserver" --port 0 --seed demo --chatter 20 >"$demo/devserver.log" 2>&1 &
server_pid=$!
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^Listening on //p' "$demo/devserver.log")
  [ -n "$url" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "run-demo.sh: the demo server did not start:" >&2
  cat "$demo/devserver.log" >&2
  exit 1
fi

mkdir "$demo/client"
cp "$build/bin/tellwick" "$demo/client/tellwick"
printf '{\n  "APIBaseURL": "%s",\n  "Ephemeral": true\n}\n' "$url" >"$demo/client/tellwick-info.json"
echo "Demo server on $url; a visitor writes in one of the open conversations every 20 s"
grep '^Sign in as' "$demo/devserver.log" || true
"$demo/client/tellwick"
