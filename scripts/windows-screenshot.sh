#!/usr/bin/env bash
# A picture of the Windows window for a person to look at: windows-screenshot.sh FOLDER OUT.png
# FOLDER is the portable folder (make windows). tavrin.exe is started under wine with the windows
# platform plugin on a private Xvfb display, in a fresh demo log made by tavrin-tool.exe, and the
# screen is saved as OUT.png. wine's fonts and drawing are not a real PC's: the picture shows the
# layout, the texts and the icon, not the exact look on Windows.
set -euo pipefail
folder=$(cd "$1" && pwd)
out=$2
work=$(cd "$(dirname "$out")" && pwd)/screenshot-work
rm -rf "$work"
mkdir -p "$work/locale"

export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
# Norwegian regional settings, as on the farm's PCs (wine takes them from the locale): dates as
# dd.mm.yyyy, the decimal comma. Made in the work folder when the system lacks the locale.
if locale -a 2>/dev/null | grep -qi '^nb_NO.utf-\?8$'; then
    export LC_ALL=nb_NO.UTF-8
elif localedef -i nb_NO -f UTF-8 "$work/locale/nb_NO.UTF-8" 2>/dev/null ||
    [[ -d $work/locale/nb_NO.UTF-8 ]]; then
    export LOCPATH=$work/locale
    export LC_ALL=nb_NO.UTF-8
else
    export LC_ALL=C.UTF-8
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
wineserver_started=
cleanup() {
    [[ -n $wineserver_started ]] && wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineserver_started=1
wine wineboot -i </dev/null >/dev/null 2>&1

demo='Z:'${work//\//\\}'\demo'
wine "$folder/tavrin-tool.exe" create --demo "$demo" >/dev/null
# The log in the working folder (there is no P: drive in this prefix). wine's default font engine
# draws no text in line edits under Xvfb; FreeType does.
(cd "$work/demo" && exec wine "$folder/tavrin.exe" -platform windows:fontengine=freetype \
    </dev/null >"$work/tavrin.log" 2>&1) &
program=$!

# Until the window is mapped and has been painted a moment.
for _ in $(seq 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q 'Tavrin'; then break; fi
    kill -0 "$program" 2>/dev/null || { cat "$work/tavrin.log" >&2; exit 1; }
    sleep 0.1
done
sleep 3
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out.new"
mv "$out.new" "$out"
kill "$program" 2>/dev/null || true
echo "screenshot: $out"
