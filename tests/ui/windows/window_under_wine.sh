#!/usr/bin/env bash
# The Windows build's window program as a user starts it: under Wine, on a display of its own
# (Xvfb), with the native platform plugin. Its main window must show its title, and asked to
# close as Windows asks (WM_CLOSE, which taskkill without /F sends), it must end and leave its
# settings file beside the executable.
# Usage: window_under_wine.sh <plexu-projects.exe> <wine-run>
set -euo pipefail
exe=$1
wine_run=$2
title='Generate Plexu-Projects for Tessamo'

# A Wine prefix of its own: the one the other tests share has its desktop on no display, or on
# another test's, while they run beside this one. Making it goes on after wineboot returns.
export WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/plexu-projects/wine-window
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine_run" wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
fi

work=$(mktemp -d)
display=
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The executable alone in a folder of its own: the settings file it writes goes beside it.
cp "$exe" "$work/"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    display=$(cat "$work/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
unset QT_QPA_PLATFORM

"$wine_run" "$work/plexu-projects.exe" >"$work/out.txt" 2>&1 &
app=$!

shown=
for _ in $(seq 600); do
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title"; then
        shown=yes
        break
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$shown" ]; then
    echo "No window titled \"$title...\" appeared within a minute" >&2
    cat "$work/out.txt" >&2
    exit 1
fi
echo "shown: $(xwininfo -root -tree | grep -o "\"$title[^\"]*\"" | head -1)"

"$wine_run" taskkill /im plexu-projects.exe >/dev/null 2>&1 || true
for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    echo "The window did not close within 30 seconds of WM_CLOSE" >&2
    exit 1
fi
app=
if [ ! -s "$work/plexu-projects.ini" ]; then
    echo "No settings file beside the executable after closing:" >&2
    ls -l "$work" >&2
    exit 1
fi
echo "settings written: $(wc -c <"$work/plexu-projects.ini") bytes beside the executable"
