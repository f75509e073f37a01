#!/usr/bin/env bash
# Builds the project and starts the emulated handheld: a device in the default root (or
# $HANDHELD_ROOT) with the suite installed, running until Ctrl-C. HANDHELD_PORT picks the port of
# its page and API (default 8240).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
handheld_install_deps

cmake --preset default >/dev/null
cmake --build --preset default
tool=build/default/device/handheld
programs=build/default/programs
port=${HANDHELD_PORT:-8240}

if "$tool" status >/dev/null 2>&1; then
    "$tool" status
    echo "A device is already running in this root; stop it first with: $tool stop" >&2
    exit 1
fi
"$tool" boot --detach --port "$port"
trap '"$tool" stop || true' EXIT
"$tool" install

general='HKLM\SOFTWARE\Pelmora\Tarvel\General'
# Without the suite's plugin, verification goes to the platform's stock plugin, which lets
# everyone in at once: a lock request then returns instead of failing.
if [ ! -e "$programs/lap_qz.dll" ]; then
    "$tool" reg set 'HKLM\Comm\Zadedodu\LASSD\LAP' ActiveLap REG_SZ lap_pw
    echo "lap_qz.dll is not built yet: locks are verified by the stock plugin lap_pw."
fi

cat <<TEXT

The handheld is running: http://127.0.0.1:$port/ (its JSON API under /api/).
A new device is set up by Tarvel's first run, which the installation has put on the screen: on the
page ("Start Here"; the radio must be on), or
  $tool provision --password 1234 --owner-name "Demo Owner" --owner-email demo@example.com
Then try, in another terminal:
  $tool event wake --wait          # wake-up: Zadedodu locks "By: Screen on"
  $tool card remove --wait         # storage card removed
  $tool radio off --wait           # wireless mode off
  $tool clock set 2030-01-31T21:00:00 --wait
  $tool sms receive +15551234 "TarvelSecurityForTreo LOCK 1234"   # remote lock
  $tool call incoming +15559990000 # a stranger's call: dropped while the remote lock stands
  $tool call log
  $tool reg get '$general' LockType
  $tool ps                         # the programs the device started
  $tool help                       # every verb
The device log follows; Ctrl-C stops the device.

TEXT
"$tool" log --follow --tail 20
