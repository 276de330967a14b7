#!/usr/bin/env bash
# Runs the Windows test programs of a cross build under wine: wine-tests.sh BUILD_DIR [ctest options]
# A fresh wine prefix is made once in the build tree; one wineserver is kept running for the whole
# run (a process then starts in milliseconds instead of almost half a second) and stopped at the
# end, also when a test fails. The exit status is ctest's.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
. "$build/wine-env.sh"

[[ -d $LOCPATH/$LC_ALL ]] || mkdir -p "$LOCPATH" && localedef -i nb_NO -f UTF-8 "$LOCPATH/$LC_ALL"
[[ -f $WINEPREFIX/system.reg ]] || rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# (One already running for this prefix serves as well. Its output goes nowhere: the server would
# hold on to the caller's pipes.)
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
[[ -f $WINEPREFIX/system.reg ]] || wine wineboot -i </dev/null >/dev/null 2>&1
# The prefix's own services start with its first program and live as long as the server. Started
# here, they do not hold on to the output pipes of the first test (ctest would wait for them).
wine wineboot </dev/null >/dev/null 2>&1
# The user's regional settings as a Norwegian Windows has them (the program reads the user's own;
# wine's Norwegian short date is d.M.yyyy, Windows' dd.MM.yyyy).
for setting in "sShortDate dd.MM.yyyy" "sDate ." "sDecimal ,"; do
    read -r name value <<<"$setting"
    wine reg add 'HKCU\Control Panel\International' /v "$name" /d "$value" /f </dev/null >/dev/null 2>&1
done
# The first start of a Qt program in a fresh prefix is slow (registry, DLLs): made once here, not
# by six tests at once.
[[ ! -f $build/tavrin-tool.exe ]] || wine "$build/tavrin-tool.exe" --version </dev/null >/dev/null 2>&1 || true

# Test numbers of the last run's failures whose program printed nothing of the test framework's:
# wine did not start it (seen now and then on a loaded machine, within 0.02 s of the start).
unstarted() {
    local failed=$build/Testing/Temporary/LastTestsFailed.log log=$build/Testing/Temporary/LastTest.log
    [[ -f $failed && -f $log ]] || return 0
    local n
    for n in $(cut -d: -f1 "$failed"); do
        awk -v n="$n" '
            $0 ~ "^" n "/[0-9]+ Testing: " { inside = 1 }
            inside && /^Note: Google Test filter/ { started = 1 }
            inside && /^<end of output>/ { exit }
            END { exit started ? 1 : 0 }' "$log" && echo "$n"
    done
    return 0
}

start=$(date +%s)
status=0
(cd "$build" && ctest --output-on-failure --timeout 600 "$@") || status=$?
# Only when every failure is a program that never started are those tests run once more; a test
# that ran and failed fails the run.
if ((status != 0)); then
    mapfile -t again < <(unstarted)
    if ((${#again[@]} > 0 && ${#again[@]} == $(wc -l <"$build/Testing/Temporary/LastTestsFailed.log"))); then
        numbers=$(IFS=,; echo "${again[*]}")
        echo "Not started under wine, run once more: tests $numbers"
        status=0
        (cd "$build" && ctest --output-on-failure --timeout 600 -I "0,0,0,$numbers") || status=$?
    fi
fi
echo "Windows tests under wine: $(($(date +%s) - start)) s"
exit $status
