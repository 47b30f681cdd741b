#!/usr/bin/env bash
# Figures of `snk convert` on a large file, both ways: text to binary, then
# that binary back to UTF-8 text. For each, the time and the peak resident
# memory come from /usr/bin/time -v; MB/s and bytes of memory per byte are
# taken on the larger side of the direction (the text it reads or writes),
# the side whose size a user thinks of.
#
# Two inputs of about the same size (SIZE_MB, default 200), made in a
# temporary folder and removed afterwards:
# - objects: small objects as a level editor saves them, many short fields,
#   a unique name in each (written by awk, deterministic);
# - example: the body of examples/scene.snk repeated, as the figures in
#   bench/README.md were first taken.
#
# Usage: bench/snk_convert_figures.sh [SNK [SIZE_MB]]
# SNK is a built snk tool; by default build/bench/tools/snk/snk, else
# build/release/tools/snk/snk (the bench and release presets both build it).
# Builds nothing itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
snk=${1:-}
size_mb=${2:-200}
if [ -z "$snk" ]; then
  for candidate in "$root/build/bench/tools/snk/snk" "$root/build/release/tools/snk/snk"; do
    if [ -x "$candidate" ]; then
      snk=$candidate
      break
    fi
  done
fi
if [ -z "$snk" ] || [ ! -x "$snk" ]; then
  echo "No snk tool found. Build one, e.g.:" >&2
  echo "  cmake --preset bench && cmake --build --preset bench --target snk" >&2
  echo "or give its path: $0 path/to/snk [SIZE_MB]" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing: install the Debian package \"time\"" >&2
  echo "  (sudo apt-get install time, or bench/install-peers.sh)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bytes=$((size_mb * 1000000))

# Objects in the text writer's layout (4 spaces a level), every fourth with
# two children; values from a Park-Miller sequence, exact in awk's doubles.
make_objects() {
  LC_ALL=C awk -v bytes="$bytes" '
    function next_rand(n) { seed = (seed * 16807) % 2147483647; return seed % n }
    # A float keeps its point: "1" would read as an integer.
    function float(x) { return x == int(x) ? sprintf("%d.0", x) : x }
    function coord() { return float((next_rand(15999) - 7999) / 8) }
    function local() { return float((next_rand(65) - 32) / 4) }
    function turn() { return float((next_rand(17) - 8) / 8) }
    function line(text) { print text; size += length(text) + 1 }
    function object(indent, id,    pad) {
      pad = substr("            ", 1, indent)
      line(pad "name \"" names[id % 5] "_" id "\"")
      line(pad "mesh \"meshes/" sorts[id % 4] "/" shapes[next_rand(4)] "_" \
           sprintf("%04d", next_rand(320)) ".mesh\"")
      line(pad "material \"" kinds[id % 6] "_" sprintf("%04d", next_rand(240)) "\"")
      line(pad "position " coord() " " coord() " " coord())
      line(pad "rotation 0.0 " turn() " 0.0 " turn())
      line(pad "scale 1.0 1.0 1.0")
      line(pad "bounds " local() " " local() " " local() " " local() " " local() " " local())
      line(pad "tag \"" (id % 3 ? "static" : "dynamic") "\" \"" tags[next_rand(6)] "\"")
      line(pad "layer " next_rand(8))
      line(pad "flags " next_rand(256) " " next_rand(16) " " next_rand(2))
      line(pad "id " id)
    }
    BEGIN {
      seed = 20270105
      split("Lagerhaus Kran Stra\303\237enlampe Boot \345\200\211\345\272\253", names_1, " ")
      for (i = 0; i < 5; ++i) names[i] = names_1[i + 1]
      split("props houses plants boats", s, " "); for (i = 0; i < 4; ++i) sorts[i] = s[i + 1]
      split("crate barrel bench lamp", s, " "); for (i = 0; i < 4; ++i) shapes[i] = s[i + 1]
      split("wood brick metal glass stone paint", s, " "); for (i = 0; i < 6; ++i) kinds[i] = s[i + 1]
      split("shadow solid navmesh lod mirror night", s, " "); for (i = 0; i < 6; ++i) tags[i] = s[i + 1]
      id = 0
      while (size < bytes) {
        line("object"); line("{")
        object(4, id++)
        if (id % 4 == 0) {
          line("    child")
          for (k = 0; k < 2; ++k) { line("    {"); object(8, id++); line("    }") }
        }
        line("}")
      }
    }'
}

# The example without its closing "$" and the notes after it, repeated.
make_example() {
  sed '/^\$/,$d' "$root/examples/scene.snk" | LC_ALL=C awk -v bytes="$bytes" '
    { body[NR] = $0; size += length($0) + 1 }
    END { for (n = bytes / size; n > 0; --n) for (i = 1; i <= NR; ++i) print body[i] }'
}

# Runs snk with the given arguments under /usr/bin/time; prints the wall
# seconds and the peak resident kilobytes.
timed() {
  local log=$work/time.log
  if ! /usr/bin/time -v -o "$log" "$snk" "$@" -quiet; then
    echo "snk $* failed" >&2
    exit 1
  fi
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
    /Maximum resident set size/ { kb = $2 }
    END { print s, kb }' "$log"
}

larger() { if [ "$1" -gt "$2" ]; then echo "$1"; else echo "$2"; fi; }

report() {
  local what=$1 seconds=$2 kb=$3 larger=$4
  awk -v what="$what" -v s="$seconds" -v kb="$kb" -v n="$larger" 'BEGIN {
    printf "  %-16s %7.2f s  %7.1f MB/s  peak %6.0f MB  %5.2f bytes per byte\n",
           what, s, n / s / 1e6, kb * 1024 / 1e6, kb * 1024 / n }'
}

echo "snk: $snk"
for input in objects example; do
  "make_$input" >"$work/big.snk"
  read -r s1 kb1 < <(timed convert "$work/big.snk" "$work/big.snkb")
  read -r s2 kb2 < <(timed convert "$work/big.snkb" "$work/big2.snk" -format utf8)
  text=$(stat -c %s "$work/big.snk")
  binary=$(stat -c %s "$work/big.snkb")
  text2=$(stat -c %s "$work/big2.snk")
  echo "$input: text $text bytes, binary $binary bytes, text written back $text2 bytes"
  report "text to binary" "$s1" "$kb1" "$(larger "$text" "$binary")"
  report "binary to text" "$s2" "$kb2" "$(larger "$binary" "$text2")"
  rm -f "$work/big.snk" "$work/big.snkb" "$work/big2.snk"
done
