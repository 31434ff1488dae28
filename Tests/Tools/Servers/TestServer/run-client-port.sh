#!/usr/bin/env bash
# Tools/run-client's choice of port, with the port it prefers taken by
# another test server: the automatic choice takes a free port of its own and
# serves on it, the given port (--port) refuses to start with a message, and
# two automatic starts at once get two ports. Usage: run-client-port.sh
# SOURCE_DIR TESTSERVER
set -uo pipefail
src=$1 program=$2
source "$src/Tools/run-client-servers.sh"
fail() { echo "FAIL: $*"; exit 1; }

# Another server holds a port: it is the preferred one below.
coproc HOLDER { exec "$program" --port 0; }
holder_in=${HOLDER[1]}
read -r line <&"${HOLDER[0]}" || fail "the holding server did not start"
[[ "$line" =~ ^port\ ([0-9]+)$ ]] || fail "the holding server said \"$line\""
taken=${BASH_REMATCH[1]}
stop_holder() { eval "exec ${holder_in}>&-"; kill "$HOLDER_PID" 2>/dev/null; wait "$HOLDER_PID" 2>/dev/null; }
trap 'rc_stop_servers; stop_holder' EXIT

# Given: refused with the reason.
msg=$(rc_start_servers "$program" given "$taken" 2>&1) && fail "a taken given port was accepted"
[[ "$msg" == *"cannot listen on port $taken"*"--port N"* ]] || fail "the refusal said: $msg"

# Automatic: another port, and the server answers on it.
rc_start_servers "$program" auto "$taken" 2>/tmp/rc-port-$$.err || fail "no server: $(cat /tmp/rc-port-$$.err)"
first=$rc_port first_pid=$rc_server_pid first_in=$rc_server_in
[[ -n "$first" && "$first" != "$taken" ]] || fail "the automatic choice took port \"$first\" (taken: $taken)"
grep -q "port $taken is in use; the test servers take port $first" /tmp/rc-port-$$.err || fail "no notice: $(cat /tmp/rc-port-$$.err)"
rm -f /tmp/rc-port-$$.err
(exec 3<>"/dev/tcp/127.0.0.1/$first") || fail "nothing listens on port $first"

# A second automatic start while the first runs: a third port.
rc_server_pid="" rc_server_in=""
rc_start_servers "$program" auto "$taken" 2>/dev/null || fail "the second start failed"
[[ "$rc_port" != "$first" && "$rc_port" != "$taken" ]] || fail "the second start took port $rc_port"
rc_stop_servers
rc_server_pid=$first_pid rc_server_in=$first_in
rc_stop_servers
echo "run-client port choice: given $taken refused, automatic took $first, then $rc_port"
