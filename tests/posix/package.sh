#!/usr/bin/env bash
# Installs the release build with cmake --install, checks the man page, builds the .deb,
# and installs and removes it in a throwaway root; each installed fcw is run on a copy
# of the sample model.
# usage: package.sh BUILD_DIR
set -u
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH=$PATH:/usr/sbin:/sbin
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"

# try_fcw FCW: runs it on a copy of the sample; the cube's 6 faces must be turned over.
try_fcw() {
    local dir
    dir=$(mktemp -d "$work/run.XXXX")
    cp "$top/examples/cube.3d" "$dir/CUBE.3d"
    (cd "$dir" && "$1" CUBE >out)
    local status=$?
    expect_output "$dir/want" "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
    [ "$status" = 0 ] && cmp -s "$dir/out" "$dir/want" && ! cmp -s "$dir/CUBE.3d" "$top/examples/cube.3d"
}

# cmake --install
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1
check "cmake --install: ran" is "$?" 0
check "cmake --install: bin/fcw" test -x "$work/prefix/bin/fcw"
check "cmake --install: share/man/man1/fcw.1" test -f "$work/prefix/share/man/man1/fcw.1"
check "cmake --install: the installed fcw works" try_fcw "$work/prefix/bin/fcw"

# The man page is Japanese in places: it is checked as a UTF-8 terminal shows it.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$top/doc/fcw.1" 2>&1 >/dev/null)
check "man page: no warning ($warnings)" is "$warnings" ""
for section in NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" FILES EXAMPLES BUGS; do
    check "man page: section $section" grep -q "^\.SH \"*$section\"*\$" "$top/doc/fcw.1"
done

# The .deb
(cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1
check "cpack -G DEB: ran" is "$?" 0
deb=$(ls "$work"/deb/fcw_*.deb 2>/dev/null | head -n 1)
check "cpack -G DEB: made fcw_*.deb" test -f "$deb"
info=$(dpkg-deb --info "$deb" 2>&1)
check "dpkg-deb --info: Package: fcw" grep -q '^ Package: fcw$' <<<"$info"
check "dpkg-deb --info: Depends on libc6" grep -q '^ Depends: libc6' <<<"$info"
contents=$(dpkg-deb -c "$deb" 2>&1)
check "package holds /usr/bin/fcw" grep -q ' ./usr/bin/fcw$' <<<"$contents"
check "package holds the man page" grep -q ' ./usr/share/man/man1/fcw.1$' <<<"$contents"
dpkg -x "$deb" "$work/extracted"
check "dpkg -x: the packaged fcw works" try_fcw "$work/extracted/usr/bin/fcw"

# Installed and removed by dpkg itself, in a root of its own (libc6 is not in that
# root's database, so the dependency is waived there).
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends -i "$deb" >"$work/dpkg-i.log" 2>&1
check "dpkg -i into a throwaway root" is "$?" 0
check "dpkg -i: fcw installed" try_fcw "$root/usr/bin/fcw"
dpkg --root="$root" --force-not-root -r fcw >"$work/dpkg-r.log" 2>&1
check "dpkg -r: ran" is "$?" 0
check "dpkg -r: nothing left behind" is "$(find "$root" -path "$root/var" -prune -o -type f -print)" ""

summary "install and package"
