#!/bin/sh
# The Debian package as `cpack -G DEB` makes it from the build: lintian finds
# no error in it, it declares what it needs, and the programs and manual
# pages it holds work once unpacked.  It is unpacked into a directory of the
# test's own, never installed on this machine.
#   package_test.sh CPACK BUILD_DIR VERSION
# Exits 77 (skipped) where the Debian tools are not there.
set -eu

cpack=$1 build=$2 version=$3
for tool in dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (./test installs dpkg-dev and lintian)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/package-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack -G DEB" >&2; exit 1; }
deb=$work/out/quilvar-cards_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out" >&2; echo "FAIL: no package named $(basename "$deb")" >&2; exit 1; }

# Errors only: the warnings lintian gives a first upload are no fault.
lintian "$deb" >"$work/lintian" 2>/dev/null || true
! grep -q '^E:' "$work/lintian" || fail "lintian finds errors: $(grep '^E:' "$work/lintian")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quilvar-cards ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "the package's version is $(field Version)"
for library in libc6 libstdc++6 libtinfo6; do
  field Depends | grep -q -e "\\b$library\\b" || fail "Depends does not name $library: $(field Depends)"
done
field Suggests | grep -q -e '\bgraphviz\b' || fail "Suggests does not name graphviz: $(field Suggests)"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/share/doc/quilvar-cards/copyright usr/share/doc/quilvar-cards/changelog.Debian.gz \
  usr/share/quilvar/demo/demo.kun usr/share/quilvar/demo/norvask.kun usr/share/quilvar/demo/guide.txt; do
  [ -f "$root/$f" ] || fail "the package holds no $f"
done

# The unpacked programs from another directory, as PATH would start them.
mkdir "$work/elsewhere"
for program in cardsel cardview; do
  out=$(cd "$work/elsewhere" && "$root/usr/bin/$program" --version 2>&1 </dev/null) ||
    fail "$program --version failed: $out"
  [ "$out" = "$program $version" ] || fail "$program --version printed: $out"
  out=$(cd "$work/elsewhere" && "$root/usr/bin/$program" --help 2>&1 </dev/null) ||
    fail "$program --help failed: $out"
  echo "$out" | grep -q -F "usage: $program" || fail "$program --help printed: $out"
done
out=$(cd "$work/elsewhere" && "$root/usr/bin/mkdeck" --help 2>&1 </dev/null) || fail "mkdeck --help failed: $out"
echo "$out" | grep -q -F "usage: mkdeck" || fail "mkdeck --help printed: $out"
out=$(cd "$work/elsewhere" && "$root/usr/bin/mkdeck" --dump "$root/usr/share/quilvar/demo/norvask.kun" 2>&1) ||
  fail "the packaged mkdeck cannot dump the packaged tour: $out"
echo "$out" | grep -q -x "card 1" || fail "the packaged tour has no card 1: $out"

if command -v man >/dev/null; then
  for page in cardsel cardview mkdeck; do
    file=$root/usr/share/man/man1/$page.1.gz
    out=$(MANWIDTH=80 man --warnings -l "$file" 2>&1) || fail "man -l $page.1.gz failed: $out"
    echo "$out" | grep -q -F "$(echo "$page" | tr a-z A-Z)(1)" || fail "man -l $page.1.gz shows: $out"
  done
else
  echo "man is not installed: the packaged manual pages are not shown"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "PASS: install.package"
