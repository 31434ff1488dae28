#!/usr/bin/env bash
# Tools/run-client's world options: read from the front of its arguments up
# to the client's own, a script found where run-client was started or by its
# name among the server's scripts, a missing script or value refused with a
# message, and the server started with what was read. Usage:
# run-client-world.sh SOURCE_DIR TESTSERVER
set -uo pipefail
src=$1 program=$2
source "$src/Tools/run-client-servers.sh"
fail() { echo "FAIL: $*"; exit 1; }
scripts=$src/Tools/Servers/TestServer/scripts
here=$(mktemp -d)
trap 'rc_stop_servers; rm -rf "$here"' EXIT
mkdir -p "$here/mine"
cp "$scripts/trade-refusals.txt" "$here/mine/trade.txt"

# Options up to the first client argument; the client's stay.
rc_world_options "$here" "$scripts" --vendor vendor-merchant.txt --trade mine/trade.txt --hold-entry \
  --walkers 2 -email ada@example.com --trade x || fail "the options were refused"
expected=(--vendor "$scripts/vendor-merchant.txt" --trade "$here/mine/trade.txt" --hold-entry --walkers 2)
[[ "${rc_world[*]}" == "${expected[*]}" ]] || fail "read: ${rc_world[*]}"
((rc_world_count == 7)) || fail "took $rc_world_count arguments"

# No world options: nothing read, nothing taken.
rc_world_options "$here" "$scripts" -email ada@example.com || fail "plain client arguments were refused"
((${#rc_world[@]} == 0 && rc_world_count == 0)) || fail "read ${rc_world[*]} from client arguments"

# Refusals, each with its reason.
check_refused() {
  local want=$1
  shift
  local msg
  msg=$(rc_world_options "$here" "$scripts" "$@" 2>&1)
  (($? == 2)) || fail "$* was not refused"
  [[ "$msg" == *"$want"* ]] || fail "the refusal of $* said: $msg"
}
check_refused 'no script file "nothere.txt"' --guild nothere.txt
check_refused 'no script file "mine/none.txt"' --trade mine/none.txt
check_refused '--walkers wants a value' --walkers

# The server starts with what was read and serves.
rc_world_options "$here" "$scripts" --vendor vendor-merchant.txt --skill-bar 1,2 --walkers 0 || fail "refused"
rc_start_servers "$program" auto 0 --accounts "$src/Tests/Integration/data/portal-accounts.txt" "${rc_world[@]}" \
  2>"$here/err" || fail "the server did not start: $(cat "$here/err")"
(exec 3<>"/dev/tcp/127.0.0.1/$rc_port") || fail "nothing listens on port $rc_port"
rc_stop_servers
echo "run-client world options: read, refused and served"
