#!/bin/sh
# Builds the libFuzzer targets with clang and runs one of them.
#   fuzz/run_fuzz.sh <name> <seconds> [libFuzzer options...]
#   e.g. fuzz/run_fuzz.sh snk_textread 1800
# New interesting inputs go to a scratch corpus in the build folder, seeded
# from the committed corpus and regressions, which are only read. Crashing
# inputs land in <build>/artifacts/<name>/; copy them to fuzz/regressions/<name>/.
# MORVANE_FUZZ_BUILD overrides the build folder (default /tmp/build_fuzz).
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 <name> <seconds> [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVANE_FUZZ_BUILD:-/tmp/build_fuzz}

cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_UTIL_BUILD_FUZZ=ON -DMORVANE_UTIL_BUILD_TESTS=OFF -DMORVANE_UTIL_STATIC=ON
cmake --build "$build" -j2 --target "fuzz_$name"

scratch=$build/corpus/$name
artifacts=$build/artifacts/$name
mkdir -p "$scratch" "$artifacts"
seeds=
for dir in "$src/fuzz/corpus/$name" "$src/fuzz/regressions/$name"; do
  if [ -d "$dir" ]; then seeds="$seeds $dir"; fi
done
# shellcheck disable=SC2086 # the seed folders are split on purpose
exec "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$scratch" $seeds
