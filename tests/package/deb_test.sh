#!/usr/bin/env bash
# The Debian package: cpack builds the .deb of a Release tree, lintian finds no error and no
# hardening tag in it (what else it says is printed), hardening-check finds every binary
# hardened, and the commands run from the package unpacked with dpkg-deb: the quick start's
# demo suite, checked and exported, and the program's advice when it has no suite.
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

# The quick start's demo suite from the installed programs, and the two commands on it.
doc="$scratch/root/usr/share/doc/unitprof/quick-start.md"
[ -f "$doc" ] || fail "no quick start in /usr/share/doc/unitprof"
for named in make_demo_suite standin_menu unitprof-check unitprof-export; do
  grep -q -F "$named" "$doc" || fail "the quick start does not name $named"
done
libexec="$scratch/root/usr/libexec/unitprof"
"$libexec/make_demo_suite" "$scratch/harbourside" || fail "make_demo_suite fails"
(cd "$scratch" && "$scratch/root/usr/bin/unitprof-check" -C harbourside --context SUITE.CTX \
   >"$scratch/check.out" 2>&1) || fail "unitprof-check on the demo suite: $(cat "$scratch/check.out")"
grep -q '^DATA/UNITDS.DAT: 30 units listed, 11 profiles, no findings$' "$scratch/check.out" ||
  fail "unitprof-check's summary of the demo suite: $(cat "$scratch/check.out")"
"$scratch/root/usr/bin/unitprof-export" -C "$scratch/harbourside" --context SUITE.CTX \
  >"$scratch/export.csv" || fail "unitprof-export on the demo suite fails"
[ "$(wc -l <"$scratch/export.csv")" -eq 31 ] || fail "the export of the demo suite is not 31 lines"
# Without a suite, the installed program names the demo generator installed with it.
advice=$(env -u SUITE_CONTEXT "$scratch/root/usr/bin/unitprof" 2>&1 || true)
[[ "$advice" == *"run $libexec/make_demo_suite FOLDER"* && "$advice" == *"quick-start.md"* ]] ||
  fail "without a suite the program says: $advice"

# Every binary hardened as Debian's flags harden it (hardening-check, from devscripts), but
# for control-flow protection where this Debian's dpkg-buildflags does not turn it on.
features=$(dpkg-buildflags --query-features hardening | awk '/^Feature:/ {f = $2} /^Enabled: yes/ {print f}')
skip=()
grep -q -x branch <<<"$features" || skip+=(--nocfprotection)
bind_now=$(sed -n 's/^UNITPROF_BIND_NOW:BOOL=//p' "$build/CMakeCache.txt")
[ "$bind_now" = OFF ] && skip+=(--nobindnow)
while read -r binary; do
  [[ "$(file -b "$binary")" == ELF* ]] || continue
  hardening-check --quiet "${skip[@]}" "$binary" >"$scratch/hardening.out" 2>&1 ||
    fail "hardening-check: $(cat "$scratch/hardening.out")"
done < <(find "$scratch/root/usr/bin" "$scratch/root/usr/libexec" -type f)

# lintian --pedantic -I: no errors and no hardening tag (but hardening-no-bindnow in a build
# that turned immediate binding off); the rest is shown. (It says root is not recommended.)
report=$(lintian --fail-on none --pedantic -I "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if grep -q '^E:' <<<"$report"; then fail "lintian finds errors:"; fi
allowed='$^'
[ "$bind_now" = OFF ] && allowed='hardening-no-bindnow'
if grep ' hardening-' <<<"$report" | grep -v -q -E "$allowed"; then
  fail "lintian finds the binaries not hardened:"
fi
[ -z "$report" ] || sed 's/^/  lintian: /' <<<"$report"

if ((failures)); then
  echo "deb: $failures failure(s)" >&2
  exit 1
fi
echo "Debian package (${deb##*/}: lintian without errors or hardening tags, hardening-check, quick start, unpacked commands run): ok"
