#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz, writes their seeds and runs each target in turn:
#
#   scripts/fuzz.sh [SECONDS [TARGET ...]]     default: 60 seconds for each of all targets
#
# Targets: dictionary, build, definitions, config, analysis (the last one analyses with the
# installed core dictionary package, see scripts/setup.sh). What a run adds to a target's
# corpus is kept in build/fuzz/corpus/TARGET and fuzzed again next time. A crash, leak, hang
# or broken invariant ends the script with status 1 after printing the fuzzer's report, the
# input that caused it (base64 and hex) and the command that replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dictionary build definitions config analysis)

clangxx=$(command -v clang++-16 || command -v clang++ || true)
if [ -z "$clangxx" ]; then
  echo "fuzz: clang++ is not installed (scripts/install_deps.sh installs clang-16)" >&2
  exit 1
fi
clangc=${clangxx/clang++/clang}

out=build/fuzz
CC=$clangc CXX=$clangxx cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_BUILD_FUZZERS=ON \
  -DVZ_BUILD_TOOLS=OFF -DVZ_BUILD_TESTS=OFF -DVZ_BUILD_PYTHON=OFF >/dev/null
binaries=(fuzz_seeds)
for target in "${targets[@]}"; do binaries+=("${target}_fuzzer"); done
cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" --target "${binaries[@]}" >/dev/null

rm -rf "$out/seeds"
"$out/fuzz/fuzz_seeds" "$out/seeds"

# The analysis target opens the core dictionary as Dictionary() does.
core_dir() {
  python3 -c 'import importlib.util as u; s = u.find_spec("velkaridict_core"); print(list(s.submodule_search_locations)[0])' \
    2>/dev/null || true
}

export UBSAN_OPTIONS=print_stacktrace=1
for target in "${targets[@]}"; do
  if [ "$target" = analysis ]; then
    VZ_FUZZ_CORE_DIR=$(core_dir)
    if [ -z "$VZ_FUZZ_CORE_DIR" ]; then
      echo "fuzz: the analysis target needs the core dictionary package (run scripts/setup.sh)" >&2
      exit 1
    fi
    export VZ_FUZZ_CORE_DIR
  fi
  binary="$out/fuzz/${target}_fuzzer"
  corpus="$out/corpus/$target"
  artifacts="$out/artifacts/$target"
  log="$out/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  rm -f "$artifacts"/*

  status=0
  "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$out/seeds/$target" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, corpus $(ls "$corpus" | wc -l) files, no fault"
    continue
  fi

  echo "fuzz: $target FAILED (status $status); the fuzzer's report:" >&2
  grep -v '^#[0-9]' "$log" | tail -n 80 >&2
  for input in "$artifacts"/*; do
    [ -f "$input" ] || continue
    echo "fuzz: $target: the input $input ($(stat -c %s "$input") bytes), base64:" >&2
    base64 -w 76 "$input" >&2
    echo "fuzz: $target: hex:" >&2
    od -An -tx1 -v "$input" | tr -d ' \n' | fold -w 76 >&2
    echo >&2
    replay="$binary $input"
    [ "$target" = analysis ] && replay="VZ_FUZZ_CORE_DIR=$VZ_FUZZ_CORE_DIR $replay"
    echo "fuzz: $target: replay with: $replay" >&2
  done
  exit 1
done
