#!/usr/bin/env bash
# Throughput and peak memory of varezuzad_analyze --summary next to mecab -Owakati on the same
# corpus, in one run. Builds the Release tool first.
#
#   bench/analyze_bench.sh [TEXT [CONFIG]]
set -euo pipefail
cd "$(dirname "$0")/.."

text=${1:-/work/shared/corpus/manpages-ja.txt}
config=${2:-build/ipadic/config.json}
tool=build/release/tools/varezuzad_analyze

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVZ_BUILD_TOOLS=ON -DVZ_BUILD_PYTHON=OFF >/dev/null
cmake --build build/release -j2 --target varezuzad_analyze >/dev/null
[ -f "$config" ] || scripts/build_ipadic.sh

bytes=$(stat -c %s "$text")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Warm the page cache for both.
cat "$text" "$(dirname "$config")/system.dic" >/dev/null

/usr/bin/time -v "$tool" --config "$config" --summary "$text" >"$tmp/vz.out" 2>"$tmp/vz.time"
start=$(date +%s.%N)
/usr/bin/time -v mecab -b 4000000 -Owakati "$text" >"$tmp/mecab.out" 2>"$tmp/mecab.time"
end=$(date +%s.%N)

peak() { awk -F': ' '/Maximum resident set size/ {printf "%.1f MiB", $2 / 1024}' "$1"; }
mecab_tokens=$(awk '{ n += NF } END { print n }' "$tmp/mecab.out")
mecab_seconds=$(echo "$end - $start" | bc -l)

echo "corpus: $text ($bytes bytes)"
printf '%-10s %10s %14s %12s %14s\n' program MB/s tokens/s seconds "peak memory"
awk -v peak="$(peak "$tmp/vz.time")" '/^MB\/s/ {mbs=$2} /^tokens\/s/ {tps=$2} /^seconds/ {s=$2}
  END {printf "%-10s %10.2f %14.0f %12.3f %14s\n", "varezuzad", mbs, tps, s, peak}' "$tmp/vz.out"
awk -v b="$bytes" -v t="$mecab_tokens" -v s="$mecab_seconds" -v peak="$(peak "$tmp/mecab.time")" \
  'BEGIN {printf "%-10s %10.2f %14.0f %12.3f %14s\n", "mecab", b / 1e6 / s, t / s, s, peak}'
echo "(varezuzad tokens include spaces; mecab -Owakati tokens do not. Times include start-up.)"
