#!/usr/bin/env bash
# Installs from Debian's packages the peer libraries the benchmarks compare
# against, and "time" (/usr/bin/time) for bench/snk_convert_figures.sh. Only
# the benchmarks use them; the libraries and tests never do.
set -euo pipefail
pkgs=(nlohmann-json3-dev rapidjson-dev libmsgpack-dev libmimalloc-dev time)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=$([ "$(id -u)" -eq 0 ] && echo "" || echo sudo)
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${missing[@]}"
fi
