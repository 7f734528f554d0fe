#!/bin/sh
# campus play --offline, its connectivity probe pointed at the bundled game's services folder
# served by `campus services serve`: the popup comes up 10 s into play, a retry while still
# offline keeps it, a retry once `online` reaches the probe closes it and time runs again.
# Usage: offline_then_online.sh CAMPUS DATA_DIR   (from the repository root)
set -eu
campus=$1
data=$2
rm -rf "$data"
mkdir -p "$data"
"$campus" services serve content/campus/services --port 0 >"$data/serve.out" &
server=$!
trap 'kill "$server"' EXIT
i=0
until grep -q "^serving" "$data/serve.out" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then echo "the services server did not start" >&2; exit 1; fi
  sleep 0.05
done
url=$(sed -n 's/^serving .* on \(http[^ ]*\) .*/\1/p' "$data/serve.out")
"$campus" play --offline --deploy "connectivityProbeURL=$url" --data-dir "$data/play" \
  <tests/app/services/offline_then_online.input >"$data/play.out" 2>&1
cat "$data/play.out"
# Each expectation answers "ok" or "console:LINE: expected ..."; all must hold, and the popup
# must have been seen to close.
if grep -q "^console:[0-9]*: " "$data/play.out"; then exit 1; fi
grep -q "^  closed No internet$" "$data/play.out"
