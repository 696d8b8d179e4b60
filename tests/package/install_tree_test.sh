#!/usr/bin/env bash
# The install tree: `cmake --install` of a built tree into a scratch DESTDIR places every
# command, the demo suite's programs off the PATH, the documents and a manual page for each
# command that man renders without a warning and that names all that the command's --help
# names. Usage: tests/package/install_tree_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_tree_test.sh BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8

DESTDIR="$scratch" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/usr"

commands=(unitprof unitprof-pdf unitprof-export unitprof-check unitprof-history)
expected=(libexec/unitprof/standin_menu libexec/unitprof/standin_restart
          libexec/unitprof/make_demo_suite
          share/doc/unitprof/quick-start.md share/doc/unitprof/suite-context.md
          share/doc/unitprof/files.md
          share/doc/unitprof/copyright share/doc/unitprof/changelog.gz)
for command in "${commands[@]}"; do
  expected+=("bin/$command" "share/man/man1/$command.1.gz")
done

failures=0
fail() {
  echo "install tree: $*" >&2
  failures=$((failures + 1))
}

for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "missing $file"
done
# Nothing else: no test program, no probe, nothing outside the prefix.
while read -r file; do
  [[ " ${expected[*]} " == *" ${file#usr/} "* ]] || fail "installs $file, which is not listed"
done < <(cd "$scratch" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
for file in bin/* libexec/unitprof/*; do
  [ -x "$root/$file" ] || [ ! -e "$root/$file" ] || fail "$file is not executable"
done
# Only the commands are on the PATH, and nothing goes in under the suite's own names.
for file in "$root"/bin/*; do
  name=${file##*/}
  [[ " ${commands[*]} " == *" $name "* ]] || fail "bin/$name is not one of the commands"
done
if found=$(find "$scratch" -iname 'MENU.EXE' -o -iname 'START.EXE') && [ -n "$found" ]; then
  fail "installed under a suite program's name: ${found//$scratch/}"
fi

# Each page renders without a warning, and names every option and environment variable
# that its command's --help names.
for page in "$root"/share/man/man1/*.1.gz; do
  name=${page##*/}
  name=${name%.1.gz}
  warnings=$(MANROFFSEQ='' man --warnings -l -Tutf8 "$page" 2>&1 >/dev/null) ||
    fail "man cannot render $name.1"
  [ -z "$warnings" ] || fail "man warns of $name.1: $warnings"
  [ -x "$root/bin/$name" ] || continue
  help=$("$root/bin/$name" --help) || fail "$name --help fails"
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')
  named=$(grep -o -E -- '(^|[][ |,(])--?[a-z][a-z0-9-]*|\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|\b(PAPERSIZE|ESCDELAY)\b' \
            <<<"$help" | sed -E 's/^[][ |,(]//' | sort -u)
  while read -r word; do
    [ -n "$word" ] || continue
    grep -q -w -F -e "$word" <<<"$text" || fail "$name --help names $word, its manual page does not"
  done <<<"$named"
done

if ((failures)); then
  echo "install tree: $failures failure(s)" >&2
  exit 1
fi
echo "Install tree (cmake --install, ${#commands[@]} commands, manual pages): ok"
