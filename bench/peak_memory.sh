#!/usr/bin/env bash
# Figure 5 of `make bench`: the peak resident memory of `tavrin-tool sum` over a whole log (or,
# with `check`, of `tavrin-tool check`), measured from outside with GNU time, against the target
# of the sizes of for.dbf and for.mdx plus 50 MB. Usage: peak_memory.sh TAVRIN_TOOL LOG_DIR
# [check]. Exit status 1 when the target fails.
set -euo pipefail

tool=${1:?usage: peak_memory.sh TAVRIN_TOOL LOG_DIR}
dir=${2:?usage: peak_memory.sh TAVRIN_TOOL LOG_DIR}
if [[ ${3:-} == check ]]; then command=(check "$dir"); else command=(sum "$dir" 01.01.1900 31.12.2100); fi
[[ -x /usr/bin/time ]] || { echo "peak_memory.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

report=$(mktemp)
trap 'rm -f "$report"' EXIT
start=$(date +%s.%N)
sum=$(/usr/bin/time -v -o "$report" "$tool" "${command[@]}")
end=$(date +%s.%N)
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
files=$(( $(stat -c %s "$dir/for.dbf") + $(stat -c %s "$dir/for.mdx") ))
limit=$(( files + 50 * 1000 * 1000 ))
peak=$(( peak_kb * 1024 ))

awk -v peak="$peak" -v limit="$limit" -v files="$files" -v sum="$sum" -v s="$start" -v e="$end" -v what="${command[0]}" '
BEGIN {
    printf "  5 memory     tavrin-tool %s %s in %.2f s: peak RSS %.1f MB  vs files %.1f MB + 50 MB = %.1f MB  = %.3fx  (<= 1.0x)  %s\n",
        what, sum, e - s, peak / 1e6, files / 1e6, limit / 1e6, peak / limit,
        peak <= limit ? "holds" : "DOES NOT HOLD"
}'
(( peak <= limit ))
