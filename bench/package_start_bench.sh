#!/usr/bin/env bash
# The packaged program's start-up beside whiptail's: builds the Debian package as a packager
# does (Release, the defaults, no tests), once more with immediate binding off, and the
# statically linked program a user may ask for; unpacks the packages; then starts each
# program and whiptail by turns, 11 times each, and prints the median time from exec to the
# first screen's last byte and the peak memory at the menu, against the goals (at most 0.8 x
# whiptail's time, at most its memory).
# Usage: bench/package_start_bench.sh [BUILD_DIR]   (BUILD_DIR holds bench/terminal_bench,
# default build/; the packages are built in a scratch folder and removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=$(cd "${1:-build}" && pwd)/bench/terminal_bench
[ -x "$bench" ] || { echo "package_start_bench: no $bench (build the tests first)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
jobs=$(nproc)
jobs=$((jobs < 6 ? jobs : 6))  # the machine may be shared

# A packager's tree with `options`, its package unpacked into root-NAME; prints the program.
package() {
  local name=$1
  shift
  cmake -S . -B "$scratch/$name" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$scratch/$name" -j "$jobs" >/dev/null
  cpack --config "$scratch/$name/CPackConfig.cmake" -G DEB -B "$scratch/$name-deb" >/dev/null
  dpkg-deb -x "$scratch/$name-deb"/unitprof_*.deb "$scratch/root-$name"
  echo "$scratch/root-$name/usr/bin/unitprof"
}

echo "Building the packages (a few minutes)..." >&2
immediate=$(package immediate)
lazy=$(package lazy -DUNITPROF_BIND_NOW=OFF)
cmake -S . -B "$scratch/static" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DUNITPROF_STATIC_PROGRAM=ON >/dev/null
cmake --build "$scratch/static" -j "$jobs" --target unitprof >/dev/null
strip -o "$scratch/unitprof-static" "$scratch/static/unitprof"

for program in "$immediate" "$lazy"; do
  echo "$program: $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')"
done
echo
"$bench" --start-only --program "package (immediate binding)=$immediate" \
         --program "package (lazy binding)=$lazy" \
         --program "static program (not packaged)=$scratch/unitprof-static"
