#!/usr/bin/env bash
# The C++ analysis next to MeCab: CPU time (user + system) of `varezuzad_analyze --summary`
# with the core dictionary's default settings and of `mecab -Owakati` on the same text, run
# alternately RUNS times. Prints each run, then medians and the median of the per-run ratios
# (MeCab's CPU time over ours: above 1 means we are faster). CPU time is steadier than wall
# time on a shared machine; compare ratios from one run of this script. Builds the Release
# tool first.
#
#   bench/analyze_bench.sh [TEXT] [RUNS]      (defaults: ../shared/corpus/manpages-ja.txt, 5)
set -euo pipefail
cd "$(dirname "$0")/.."

text=${1:-../shared/corpus/manpages-ja.txt}
runs=${2:-5}
tool=build/release/tools/varezuzad_analyze

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVZ_BUILD_TOOLS=ON -DVZ_BUILD_PYTHON=OFF >/dev/null
cmake --build build/release -j2 --target varezuzad_analyze >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The default settings, with the files named from the installed core dictionary package.
python3 - "$tmp/config.json" <<'EOF'
import json, os, sys
import velkaridict_core
system = os.path.abspath(velkaridict_core.get_dictionary_path())
with open("python/varezuzad/resources/velkari.json", encoding="utf-8") as f:
    config = json.load(f)
config["path"] = os.path.dirname(system)
config["systemDict"] = system
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(config, f, ensure_ascii=False)
EOF

# "seconds peak-KiB" of one command: user + system CPU time and the maximum resident set.
cpu() { /usr/bin/time -f '%U %S %M' "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.3f %d\n", $1 + $2, $3}'; }

cat "$text" "$(dirname "$(python3 -c 'import velkaridict_core; print(velkaridict_core.get_dictionary_path())')")/system.dic" >/dev/null
bytes=$(stat -c %s "$text")
echo "corpus: $text ($bytes bytes), $runs runs"
printf '%-5s %14s %14s %8s\n' run varezuzad/s mecab/s ratio
: >"$tmp/runs"
for ((r = 1; r <= runs; r++)); do
  read -r ours ours_kib < <(cpu "$tool" --config "$tmp/config.json" --summary "$text")
  read -r theirs theirs_kib < <(cpu mecab -b 4000000 -Owakati "$text")
  ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN {printf "%.3f", a / b}')
  printf '%-5s %14s %14s %8s\n' "$r" "$ours" "$theirs" "$ratio"
  echo "$ours $theirs $ratio $ours_kib $theirs_kib" >>"$tmp/runs"
done

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ours=$(cut -d' ' -f1 "$tmp/runs" | median)
theirs=$(cut -d' ' -f2 "$tmp/runs" | median)
ratio=$(cut -d' ' -f3 "$tmp/runs" | median)
ours_mib=$(cut -d' ' -f4 "$tmp/runs" | median | awk '{printf "%.1f", $1 / 1024}')
theirs_mib=$(cut -d' ' -f5 "$tmp/runs" | median | awk '{printf "%.1f", $1 / 1024}')
echo "median CPU: varezuzad $ours s ($(awk -v b="$bytes" -v s="$ours" 'BEGIN {printf "%.2f", b / 1e6 / s}') MB/s," \
  "peak $ours_mib MiB), mecab $theirs s (peak $theirs_mib MiB)"
echo "median ratio mecab/varezuzad: $ratio  (times include start-up and dictionary loading)"
