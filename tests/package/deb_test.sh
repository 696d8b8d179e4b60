#!/usr/bin/env bash
# The Debian package: cpack builds the .deb of a Release tree, lintian finds no error in it
# (its warnings are printed), and the commands run from the package unpacked with dpkg-deb.
# Usage: tests/package/deb_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: deb_test.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1
then
  cat "$scratch/cpack.log" >&2
  echo "deb: cpack failed" >&2
  exit 1
fi
debs=("$scratch"/out/unitprof_*.deb)
[ -f "${debs[0]}" ] || { echo "deb: cpack made no unitprof_*.deb" >&2; exit 1; }
deb=${debs[0]}

failures=0
fail() {
  echo "deb: $*" >&2
  failures=$((failures + 1))
}

dpkg-deb -x "$deb" "$scratch/root"
version=$("$scratch/root/usr/bin/unitprof" --version) || fail "unitprof --version fails"
[[ "$version" =~ ^unitprof\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "unitprof --version says '$version'"
"$scratch/root/usr/bin/unitprof-pdf" --help >/dev/null || fail "unitprof-pdf --help fails"
"$scratch/root/usr/bin/unitprof-history" --help >/dev/null || fail "unitprof-history --help fails"
# The changelog's latest entry is this version.
entry=$(gzip -dc "$scratch/root/usr/share/doc/unitprof/changelog.gz" | head -n 1)
[[ "$entry" == "unitprof (${version#unitprof }) "* ]] ||
  fail "the changelog's latest entry is '$entry', the program is '$version'"
# Stripped, as a package's binaries are.
while read -r binary; do
  kind=$(file -b "$binary")
  [[ "$kind" != ELF* || "$kind" == *", stripped"* ]] || fail "${binary#"$scratch/root"} is not stripped"
done < <(find "$scratch/root/usr/bin" "$scratch/root/usr/libexec" -type f)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libncursesw6 libcairo2 libstdc++6 fonts-dejavu-core; do
  [[ "$depends" == *"$library"* ]] || fail "Depends does not name $library: $depends"
done

# lintian: no errors; the warnings that stay are shown. (It says root is not recommended.)
report=$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if grep -q '^E:' <<<"$report"; then fail "lintian finds errors:"; fi
[ -z "$report" ] || sed 's/^/  lintian: /' <<<"$report"

if ((failures)); then
  echo "deb: $failures failure(s)" >&2
  exit 1
fi
echo "Debian package (${deb##*/}: lintian without errors, unpacked commands run): ok"
