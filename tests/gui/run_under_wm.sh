#!/usr/bin/env bash
# Runs a GUI test program on a virtual X display of 1600 x 1000 with openbox
# managing its windows. Exit 77 (skipped) when Xvfb or openbox is missing.
set -u
program="$1"
shift
command -v xvfb-run >/dev/null && command -v openbox >/dev/null || exit 77

if [ "${ZELVO_ON_XVFB:-}" != 1 ]; then
  ZELVO_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$program" "$@"
fi

ready="$(mktemp -u)"
# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $ready" &
wm=$!
for _ in $(seq 1 300); do
  [ -e "$ready" ] && break
  sleep 0.1
done
rm -f "$ready"
QT_QPA_PLATFORM=xcb "$program" "$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
