# shellcheck shell=bash
# Starts the loopback test server for Tools/run-client (sourced by it, and
# by its test). rc_start_servers SERVER_PROGRAM CHOICE PREFERRED ARGS...:
# with CHOICE "given" the server listens on PREFERRED or the start fails
# with a message; with CHOICE "auto" it listens on PREFERRED when that port
# is free, else on a free port the system picks. The server's own bind
# decides, so two starts at once never pick the same port. Sets rc_port,
# rc_server_pid and rc_server_in (the server runs while that stays open);
# rc_stop_servers ends it.
rc_try_server() {
  local program=$1 port=$2
  shift 2
  coproc RC_SERVER { exec "$program" --port "$port" "$@"; }
  rc_server_in=${RC_SERVER[1]}
  # shellcheck disable=SC2153 # set by coproc
  rc_server_pid=$RC_SERVER_PID
  local line=""
  if read -r line <&"${RC_SERVER[0]}" && [[ "$line" =~ ^port\ ([0-9]+)$ ]]; then
    rc_port=${BASH_REMATCH[1]}
    return 0
  fi
  rc_stop_servers
  return 1
}

rc_start_servers() {
  local program=$1 choice=$2 preferred=$3
  shift 3
  rc_port=""
  if rc_try_server "$program" "$preferred" "$@"; then return 0; fi
  if [[ "$choice" == given ]]; then
    echo "run-client: the test server cannot listen on port $preferred (is it in use? choose another with --port N)" >&2
    return 1
  fi
  if rc_try_server "$program" 0 "$@"; then
    echo "run-client: port $preferred is in use; the test servers take port $rc_port" >&2
    return 0
  fi
  echo "run-client: the test server did not start" >&2
  return 1
}

rc_stop_servers() {
  if [[ -n "${rc_server_in:-}" ]]; then eval "exec ${rc_server_in}>&-" 2>/dev/null || true; fi
  rc_server_in=""
  if [[ -n "${rc_server_pid:-}" ]]; then
    kill "$rc_server_pid" 2>/dev/null || true
    wait "$rc_server_pid" 2>/dev/null || true
  fi
  rc_server_pid=""
}

# The loopback game server's world options that run-client passes on: each
# takes one value, --hold-entry none. rc_world_options CALLER_DIR SCRIPTS_DIR
# ARGS... reads them from the front of ARGS into rc_world (an array of server
# arguments) and sets rc_world_count to how many of ARGS they took. A script
# file is found as given (relative to CALLER_DIR, where run-client was
# started) or by its name in SCRIPTS_DIR; a missing one stops the start with
# a message (status 2), as does an option without its value.
rc_world_options() {
  local caller=$1 scripts=$2
  shift 2
  rc_world=() rc_world_count=0
  while (($# > 0)); do
    local name=$1 value
    case "$name" in
      --hold-entry)
        rc_world+=("$name")
        shift
        rc_world_count=$((rc_world_count + 1))
        continue
        ;;
      --trade | --guild | --vendor | --party | --skill-bar | --instance | --walkers) ;;
      *) return 0 ;;
    esac
    if (($# < 2)); then
      echo "run-client: $name wants a value" >&2
      return 2
    fi
    value=$2
    case "$name" in
      --trade | --guild | --vendor | --party)
        if [[ "$value" != /* && -f "$caller/$value" ]]; then
          value=$caller/$value
        elif [[ "$value" != */* && -f "$scripts/$value" ]]; then
          value=$scripts/$value
        elif [[ ! -f "$value" ]]; then
          echo "run-client: $name: no script file \"$2\" (here or in $scripts)" >&2
          return 2
        fi
        ;;
    esac
    rc_world+=("$name" "$value")
    shift 2
    rc_world_count=$((rc_world_count + 2))
  done
}
