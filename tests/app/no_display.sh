#!/bin/sh
# no_display.sh CLIENT: the client started without a display, or with one that answers nothing,
# says so in one line and exits 1 instead of aborting.
client=$1
failed=0
check() {
    expected=$1
    shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$client" 2>&1)
    status=$?
    lines=$(printf '%s\n' "$out" | wc -l)
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! printf '%s' "$out" | grep -qF "$expected"; then
        echo "FAIL ($*): status $status, $lines lines:"
        printf '%s\n' "$out"
        failed=1
    else
        echo "PASS ($*): $out"
    fi
}
check "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
# A display number no server listens on.
check 'the display ":4711" does not answer' DISPLAY=:4711
exit $failed
