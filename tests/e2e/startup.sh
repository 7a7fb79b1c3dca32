#!/usr/bin/env bash
# Start-up failures and the end of the session by signal. Every failed start-up ends with exit
# code 1 and one line on standard error, never with an abort.
# Usage: startup.sh <cylmass executable> <startup_guard_probe>
# CYLMASS_SANITIZED=1 leaves out the runs out of memory: the sanitizers reserve address space of
# their own and end the process themselves when an allocation fails.
set -uo pipefail
exe=$1
probe=$2
test_name=startup
. "$(dirname "$0")/../lib/x-session.sh"
export XDG_RUNTIME_DIR="$work"
start_session_bus

# Runs the program with the given environment settings; sets `code` and `err` (standard error).
run() {
  code=0
  err=$(env -u WAYLAND_DISPLAY "$@" timeout 20 "$exe" 2>&1 >/dev/null) || code=$?
}
# The run failed with exit code 1 and exactly one line "cylmass: ...".
one_line_failure() {
  [ "$code" -eq 1 ] || fail "$1: exit code $code: $err"
  [ "$(wc -l <<<"$err")" -eq 1 ] || fail "$1: more than one line: $err"
  [[ $err == "cylmass: "?* ]] || fail "$1: '$err'"
}

# No display at all.
run -u DISPLAY -u QT_QPA_PLATFORM
one_line_failure "no display"
[ "$err" = "cylmass: cannot open a display: DISPLAY is not set" ] || fail "no display: '$err'"

# A display that does not answer.
run -u QT_QPA_PLATFORM DISPLAY=:65000
one_line_failure "dead display"
[ "$err" = 'cylmass: cannot open display ":65000"' ] || fail "dead display: '$err'"

# Platforms that Qt cannot start here: no such plugin, Wayland without a compositor or its plugin,
# no framebuffer, no DRM device.
for platform in bogus wayland linuxfb eglfs; do
  run QT_QPA_PLATFORM=$platform
  one_line_failure "platform $platform"
done

# A display of 8 bits per pixel, on which Qt would paint nothing.
start_xvfb 640x480x8
run -u QT_QPA_PLATFORM DISPLAY="$xvfb_display"
one_line_failure "8-bit display"
[ "$err" = "cylmass: the display has a colour depth of 8 bits; the window needs 15 bits or more" ] ||
  fail "8-bit display: '$err'"

# Too little address space for Qt's libraries and plugins: depending on where it runs out, the
# dynamic loader refuses the program (127, before it runs), start-up fails with one line, or the
# program gets as far as its window and runs. Just above the least space the loader needs, the
# libraries' own initialisers run out before the program's code runs at all (an abort no program
# can catch); where that lies moves with the program's size, so the limits start from it.
if [ "${CYLMASS_SANITIZED:-0}" != 1 ]; then
  start_xvfb
  least=60000
  while [ "$least" -lt 200000 ]; do
    code=0
    ( ulimit -v "$least"; exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$xvfb_display" timeout 5 "$exe" ) \
      >/dev/null 2>&1 || code=$?
    [ "$code" -ne 127 ] && break
    least=$((least + 1000))
  done
  failed=0
  for limit in $((least + 4000)) $((least + 6000)) $((least + 8000)) $((least + 12000)); do
    ( ulimit -v "$limit"; exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$xvfb_display" "$exe" ) \
      >/dev/null 2>"$work/err" &
    app=$!
    for _ in $(seq 30); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then
      kill "$app"; wait "$app" 2>/dev/null
      continue
    fi
    code=0
    wait "$app" || code=$?
    err=$(cat "$work/err")
    [ "$code" -eq 127 ] && continue
    one_line_failure "address space $limit KiB"
    failed=$((failed + 1))
  done
  [ "$failed" -gt 0 ] || fail "no run with too little address space failed in start-up"
fi

# The guard itself, for failures that no outside setting provokes reliably.
modes="warning-then-fatal uncaught"
[ "${CYLMASS_SANITIZED:-0}" = 1 ] || modes="allocation $modes"
for mode in $modes; do
  code=0
  err=$("$probe" "$mode" 2>&1 >/dev/null) || code=$?
  one_line_failure "$mode"
  case $mode in
    allocation) expected="cylmass: out of memory" ;;
    warning-then-fatal) expected="cylmass: no screen" ;;
    uncaught) expected="cylmass: nothing caught this" ;;
  esac
  [ "$err" = "$expected" ] || fail "$mode: '$err'"
done
if [ "${CYLMASS_SANITIZED:-0}" != 1 ]; then
  code=0
  err=$("$probe" after-end 2>&1 >/dev/null) || code=$?
  [ "$code" -eq 0 ] && [ "$err" = "passed on" ] || fail "after the window shows: $code '$err'"
fi

# Log-off while idle: SIGTERM and SIGHUP end the program with exit code 0.
for signal in TERM HUP; do
  QT_QPA_PLATFORM=offscreen "$exe" >"$work/app.log" 2>&1 &
  app=$!
  sleep 1
  kill -0 "$app" 2>/dev/null || fail "did not start on offscreen"
  kill -"$signal" "$app"
  wait_exit "$app" "after SIG$signal"
  [ "$code" -eq 0 ] || fail "SIG$signal: exit code $code"
done
echo "startup: passed"
