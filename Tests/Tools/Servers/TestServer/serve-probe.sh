#!/usr/bin/env bash
# Starts the test server with a one-ping login script, runs the probe
# against it, closes the server's input and prints its report.
set -euo pipefail
server=$1 probe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'handshake\nexpect 0100 78563412\nsend 0100 01000000\nexpect-close\n' > "$dir/login.txt"
mkfifo "$dir/in" "$dir/out"
"$server" --login "$dir/login.txt" < "$dir/in" > "$dir/out" &
pid=$!
exec 3> "$dir/in" 4< "$dir/out"
read -r -t 30 -u 4 tag port   # "port N" once it listens
[ "$tag" = port ]
"$probe" "$port" 0x12345678
exec 3>&-
cat <&4
wait "$pid"
