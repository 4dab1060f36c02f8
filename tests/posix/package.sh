#!/usr/bin/env bash
# What a user gets: the README's build and install steps on a machine without the test
# libraries, cmake --install --strip, the man page, and the Debian package built by
# dpkg-buildpackage (lintian, its contents, its unit tests run by the build and left out
# by nocheck, a real install and removal in a throwaway root, where the package's own
# autopkgtest runs). Each installed fcw is run on a copy of the sample model. The source
# package holds the sources alone, whatever the tree holds besides: after the README's
# build, after the Debian package's build and after the suites' builds (the tree the
# suite runs in, build/ and all).
# usage: package.sh BUILD_DIR   (the release build)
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

# copy_sources FOLDER: the sources as git has them (with files not yet added).
copy_sources() {
    mkdir -p "$1"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
}

# has_section ELF NAME: the ELF file has a section whose name starts with NAME (a regex).
has_section() {
    readelf -S -W "$1" 2>/dev/null | grep -q -E "^ *\[ *[0-9]+\] $2"
}

# The README's steps, in a copy of the sources, where GoogleTest and Google Benchmark
# cannot be found: hidden in a mount namespace of their own (as root), or else kept
# from CMake's search.
mkdir -p "$work/empty"
copy_sources "$work/src"
cat >"$work/steps.sh" <<'STEPS'
flags=${1:-}
cmake --preset release $flags && cmake --build --preset release &&
    cmake -S . -B build/plain $flags && cmake --build build/plain
STEPS
hidden=no
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    hidden=yes
    mounts=""
    for d in /usr/include/gtest /usr/include/benchmark /usr/lib/x86_64-linux-gnu/cmake/GTest \
             /usr/lib/x86_64-linux-gnu/cmake/benchmark; do
        [ -d "$d" ] && mounts+="mount --bind $work/empty $d && "
    done
    (cd "$work/src" && unshare -m bash -c "${mounts}bash $work/steps.sh") >"$work/plain.log" 2>&1
else
    (cd "$work/src" && bash "$work/steps.sh" "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON") \
        >"$work/plain.log" 2>&1
fi
status=$?
check "README's steps without GoogleTest and Google Benchmark: they build ($(tail -n 2 "$work/plain.log" | tr '\n' ' '))" \
    is "$status" 0
check "README's steps: the release build works" try_fcw "$work/src/build/release/fcw"
check "README's steps: the build with no preset works" try_fcw "$work/src/build/plain/fcw"

# A platform that does not exist is named as such, with those that do (the files
# cmake/platform-<name>.cmake).
(cd "$work/src" && cmake -S . -B build/amiga -DFCW_PLATFORM=amiga) >"$work/amiga.log" 2>&1
check "an unknown FCW_PLATFORM: refused" is "$?" 1
platforms=$(cd "$top/cmake" && ls platform-*.cmake | sed 's/^platform-//; s/\.cmake$//' | paste -sd ';')
check "an unknown FCW_PLATFORM: a clear message" \
    grep -q "FCW_PLATFORM is 'amiga'; it must be one of: $platforms" "$work/amiga.log"

# cmake --install --strip, as the README has it
cmake --install "$build" --prefix "$work/prefix" --strip >"$work/install.log" 2>&1
check "cmake --install --strip: ran" is "$?" 0
check "cmake --install: bin/fcw" test -x "$work/prefix/bin/fcw"
check "cmake --install --strip: bin/fcw has no symbol table" not has_section "$work/prefix/bin/fcw" '\.symtab'
check "cmake --install: the man page, compressed" test -f "$work/prefix/share/man/man1/fcw.1.gz"
for doc in copyright changelog.gz README.md; do
    check "cmake --install: share/doc/fcw/$doc" test -f "$work/prefix/share/doc/fcw/$doc"
done
check "cmake --install: the installed fcw works" try_fcw "$work/prefix/bin/fcw"
check "copyright: the licence of LICENSE" grep -q "^License: Expat$" "$work/prefix/share/doc/fcw/copyright"
check "copyright: its whole text" grep -q "^ THE SOFTWARE IS PROVIDED \"AS IS\"" "$work/prefix/share/doc/fcw/copyright"
check "copyright: debian/copyright" same "$work/prefix/share/doc/fcw/copyright" "$top/debian/copyright"
check "changelog: debian/changelog" same <(gzip -dc "$work/prefix/share/doc/fcw/changelog.gz") "$top/debian/changelog"

# debian/copyright holds LICENSE whole: its title, its copyright line from the Copyright
# field, and its text from the License paragraph (a lone . for each empty line).
license_from_copyright() {
    printf 'MIT License\n\nCopyright (c) %s\n\n' "$(sed -n 's/^Copyright: //p' "$1")"
    sed -n '/^License: Expat$/,/^$/{/^ /p}' "$1" | sed -e 's/^ //' -e 's/^\.$//'
}
check "debian/copyright: LICENSE, word for word" same <(license_from_copyright "$top/debian/copyright") "$top/LICENSE"

# The man page is Japanese in places: it is checked as a UTF-8 terminal shows it, at
# two widths, and its message texts stay whole (no justification inside them).
for width in 60 80; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -l "$work/prefix/share/man/man1/fcw.1.gz" 2>&1 >/dev/null)
    check "man page at width $width: no warning ($warnings)" is "$warnings" ""
    LC_ALL=C.UTF-8 MANWIDTH=$width man -l "$work/prefix/share/man/man1/fcw.1.gz" 2>/dev/null >"$work/man.txt"
    check "man page at width $width: the banner whole" \
        grep -q "^ *Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.$" "$work/man.txt"
    check "man page at width $width: message 3 whole" grep -q "^ *エラー : ファイル 'NAME' をオープンできません.$" "$work/man.txt"
    # Display columns (a Japanese character takes two): wc -L counts them in UTF-8.
    columns=$(LC_ALL=C.UTF-8 wc -L <"$work/man.txt")
    check "man page at width $width: within 80 columns ($columns)" test "$columns" -le 80
    check "man page at width $width: one file a run, said where a reader looks first" \
        bash -c 'tr -s " \n" "  " <"$1" | grep -q "fcw \*.3d turns over the first file only"' _ "$work/man.txt"
done
for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT DIAGNOSTICS "EXIT STATUS" FILES EXAMPLES BUGS AUTHORS \
               "REPORTING BUGS" COPYRIGHT "SEE ALSO"; do
    check "man page: section $section" grep -q "^\.SH \"*$section\"*\$" "$top/doc/fcw.1"
done
check "man page: SYNOPSIS fcw FILENAME[.3d]" grep -q "^ *fcw FILENAME\[.3d\]$" "$work/man.txt"
lint=$(mandoc -T lint "$top/doc/fcw.1" 2>&1)
check "man page: mandoc -T lint finds nothing, not even a line over 80 bytes ($lint)" is "$lint" ""
check "man page: every message of the tool" bash -c \
    "for m in 使い方 処理します 読み込みました 壊れています 表裏反転しました 書き込みました 成功しました 元に戻しました 元に戻せませんでした メモリが足りません; do grep -q \"\$m\" '$work/man.txt' || exit 1; done"

# The Debian package, built as the README says, from another copy of the sources and
# with no SOURCE_DATE_EPOCH: dpkg takes the time from debian/changelog. Its version is
# that of the man page, the banner and CMake. The build runs the unit tests.
arch=$(dpkg --print-architecture)
copy_sources "$work/pkg/fcw"
(cd "$work/pkg/fcw" && env -u SOURCE_DATE_EPOCH -u DEB_BUILD_OPTIONS -u DEB_BUILD_PROFILES dpkg-buildpackage -us -uc -b) \
    >"$work/dpkg-buildpackage.log" 2>&1
status=$?
check "dpkg-buildpackage -us -uc -b: ran ($(tail -n 2 "$work/dpkg-buildpackage.log" | tr '\n' ' '))" is "$status" 0
ran=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/dpkg-buildpackage.log")
check "dpkg-buildpackage: dh_auto_test ran the unit tests, and they passed (${ran:-none})" test "${ran:-0}" -gt 0
for t in 'ReversePolygons\.' 'Run\.FailureTable' 'Format\.' 'Messages\.' 'Wide\.'; do
    check "dpkg-buildpackage: the unit tests $t ran" grep -q -E "Test +#[0-9]+: $t.* Passed" "$work/dpkg-buildpackage.log"
done
check "dpkg-buildpackage: no suite of the real binary (they are the developers')" \
    not grep -q -E "Test +#[0-9]+: (end_to_end|faults|network_drive)" "$work/dpkg-buildpackage.log"
deb=$(ls "$work"/pkg/fcw_*_"$arch".deb 2>/dev/null | head -n 1)
check "dpkg-buildpackage: made fcw_*_$arch.deb" test -f "$deb"
info=$(dpkg-deb --info "$deb" 2>&1)
check "dpkg-deb --info: Package: fcw" grep -q '^ Package: fcw$' <<<"$info"
check "dpkg-deb --info: its dependency found by dpkg-shlibdeps" grep -q '^ Depends: libc6 (>= 2\.[0-9]*)$' <<<"$info"
version=$(sed -n 's/^ Version: //p' <<<"$info")
check "version $version: the man page's" grep -q "^\.TH FCW 1 [0-9-]* \"fcw $version\"" "$top/doc/fcw.1"
check "version $version: the banner's" grep -q "Version $version " <<<"$M1"
check "version $version: CMake's project version" grep -q "^project(fcw VERSION $version " "$top/CMakeLists.txt"
dbgsym=$work/pkg/fcw-dbgsym_${version}_$arch.deb
check "dpkg-buildpackage: made its debug package, fcw-dbgsym" test -f "$dbgsym"
check "the compiler had dpkg-buildflags' fortify flag" \
    grep -q -- "-D_FORTIFY_SOURCE=2 .*-c .*/platform/posix/services\.cpp$" "$work/dpkg-buildpackage.log"

# lintian on everything the build made (both packages and the .buildinfo, through the
# .changes), and on the source package: not one tag, not even an informational one.
lintian_out=$(lintian -I -E --pedantic "$work/pkg/fcw_${version}_$arch.changes" 2>"$work/lintian.err")
status=$?
check "lintian -I -E --pedantic: ran ($(cat "$work/lintian.err"))" is "$status" 0
check "lintian -I -E --pedantic on the .debs and the .buildinfo: no tag ($lintian_out)" is "$lintian_out" ""

# The source package as a packager makes it, dpkg-buildpackage -S (debian/rules clean,
# then dpkg-source -b), from a clean copy of the sources: every file of the sources and
# nothing else (dpkg-source's own list of what version control keeps leaves out
# .gitignore), and lintian finds nothing in it.
# tarball_entries TAR.XZ OUT: the tarball's files (no folder entries, the top folder's
# name left out) into OUT.files, and each entry's mode, owner, size and name, not its
# time, into OUT.entries.
tarball_entries() {
    tar -tvJf "$1" | awk '{ $4 = ""; $5 = ""; sub(/^[^\/]*\//, "", $6); print }' >"$2.entries"
    tar -tJf "$1" | sed 's|^[^/]*/||' | grep -v -e '/$' -e '^$' | LC_ALL=C sort >"$2.files"
}
# source_package TREE: the source package of TREE, made beside it; its entries into
# TREE.files and TREE.entries.
source_package() {
    (cd "$1" && env -u DEB_BUILD_OPTIONS -u DEB_BUILD_PROFILES dpkg-buildpackage -S -us -uc) >"$1.log" 2>&1 || return 1
    tarball_entries "$(dirname "$1")/fcw_$version.tar.xz" "$1"
}
(cd "$top" && git ls-files --cached --others --exclude-standard) | grep -v -x -E '(.*/)?\.gitignore' | LC_ALL=C sort \
    >"$work/sources.files"
copy_sources "$work/source/fcw"
source_package "$work/source/fcw"
status=$?
check "dpkg-buildpackage -S on a clean copy: ran ($(tail -n 2 "$work/source/fcw.log" | tr '\n' ' '))" is "$status" 0
check "source package: every file of the sources, nothing else ($(diff "$work/sources.files" "$work/source/fcw.files" |
    grep '^[<>]' | head -n 5 | tr '\n' ' '))" same "$work/sources.files" "$work/source/fcw.files"
lintian_out=$(lintian -I -E --pedantic "$work/source/fcw_${version}_source.changes" 2>"$work/lintian.err")
status=$?
check "lintian -I -E --pedantic on the source package: ran ($(cat "$work/lintian.err"))" is "$status" 0
check "lintian -I -E --pedantic on the .dsc and its .buildinfo: no tag ($lintian_out)" is "$lintian_out" ""
check "the source .changes: the .dsc, the tarball and the .buildinfo" \
    is "$(sed -n '/^Files:/,$s/^ .* //p' "$work/source/fcw_${version}_source.changes" | sort | tr '\n' ' ')" \
    "fcw_$version.dsc fcw_$version.tar.xz fcw_${version}_source.buildinfo "

# The same source package from trees that builds have filled: after the README's build
# (build/release, build/plain), after the Debian package's build (obj-*/, debian/fcw/,
# ...: debian/rules clean must leave the sources exactly), and in a copy of the tree the
# suite runs in, with whatever the suites built before it in build/ (every preset's
# folder, CMake caches, Windows and DOS programs, downloads).
source_package "$work/src"
status=$?
check "dpkg-buildpackage -S after the README's build: ran ($(tail -n 2 "$work/src.log" | tr '\n' ' '))" is "$status" 0
check "dpkg-buildpackage -S after the README's build: the clean copy's tarball" \
    same "$work/source/fcw.entries" "$work/src.entries"
# dpkg-source -b alone runs no debian/rules clean: what debhelper left is left out all
# the same.
mkdir -p "$work/no-clean"
(cd "$work/no-clean" && dpkg-source -b "$work/pkg/fcw") >"$work/no-clean.log" 2>&1
status=$?
check "dpkg-source -b after the Debian build, with no clean: ran ($(tail -n 2 "$work/no-clean.log" | tr '\n' ' '))" \
    is "$status" 0
check "dpkg-source -b after the Debian build: debhelper's files are there" test -d "$work/pkg/fcw/debian/fcw"
tarball_entries "$work/no-clean/fcw_$version.tar.xz" "$work/no-clean/fcw"
check "dpkg-source -b after the Debian build, with no clean: the clean copy's tarball" \
    same "$work/source/fcw.entries" "$work/no-clean/fcw.entries"
source_package "$work/pkg/fcw"
status=$?
check "dpkg-buildpackage -S after the Debian build: ran ($(tail -n 2 "$work/pkg/fcw.log" | tr '\n' ' '))" is "$status" 0
check "dpkg-buildpackage -S after the Debian build: the clean copy's tarball" \
    same "$work/source/fcw.entries" "$work/pkg/fcw.entries"
(cd "$work/pkg/fcw" && debian/rules clean) >"$work/clean.log" 2>&1
check "debian/rules clean: ran" is "$?" 0
left=$(cd "$work/pkg/fcw" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort |
    diff - <(cd "$top" && git ls-files --cached --others --exclude-standard | LC_ALL=C sort) | grep '^[<>]' | head -n 5)
check "debian/rules clean after the Debian build and the source package's: the sources and nothing else ($left)" \
    is "$left" ""
mkdir -p "$work/tree"
cp -a "$top/." "$work/tree/fcw"
check "the tree the suite runs in: its build/ holds builds" test -d "$work/tree/fcw/build/release"
source_package "$work/tree/fcw"
status=$?
check "dpkg-buildpackage -S after the suites' builds: ran ($(tail -n 2 "$work/tree/fcw.log" | tr '\n' ' '))" is "$status" 0
check "dpkg-buildpackage -S after the suites' builds ($(du -sh "$top/build" | cut -f1) in build/): the clean copy's tarball" \
    same "$work/source/fcw.entries" "$work/tree/fcw.entries"
rm -rf "$work/tree"

# DEB_BUILD_OPTIONS=nocheck with the nocheck profile: no unit test is built or run, and
# GoogleTest is not needed (hidden as above); the package is the same bytes.
copy_sources "$work/nocheck/fcw"
if [ "$hidden" = yes ]; then
    (cd "$work/nocheck/fcw" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck \
        unshare -m bash -c "${mounts}dpkg-buildpackage -us -uc -b -Pnocheck")
else
    (cd "$work/nocheck/fcw" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -Pnocheck)
fi >"$work/nocheck.log" 2>&1
status=$?
check "nocheck: dpkg-buildpackage -b ran without GoogleTest ($(tail -n 2 "$work/nocheck.log" | tr '\n' ' '))" \
    is "$status" 0
check "nocheck: no unit test built" not grep -q -E 'tool_tests|model_tests' "$work/nocheck.log"
check "nocheck: no test run" not grep -q -E 'tests passed|No tests were found' "$work/nocheck.log"
check "nocheck: the package the build with its tests makes, byte for byte" \
    same "$work/nocheck/fcw_${version}_$arch.deb" "$deb"

contents=$(TZ=UTC dpkg-deb -c "$deb" 2>&1)
for f in usr/bin/fcw usr/share/man/man1/fcw.1.gz usr/share/doc/fcw/copyright usr/share/doc/fcw/changelog.gz \
         usr/share/doc/fcw/README.md.gz usr/share/doc/fcw/examples/cube.3d; do
    check "package holds /$f" grep -q " ./$f$" <<<"$contents"
done
check "package: no document left uncompressed" not grep -q -E " ./usr/share/(doc/fcw/README\.md|man/man1/fcw\.1)$" <<<"$contents"
release=$(date -u -d "@$(dpkg-parsechangelog -l "$top/debian/changelog" -S Timestamp)" '+%Y-%m-%d %H:%M')
check "package: every file dated $release, debian/changelog's time" \
    is "$(awk '{print $4, $5}' <<<"$contents" | sort -u)" "$release"
dpkg -x "$deb" "$work/extracted"
check "dpkg -x: the packaged fcw works" try_fcw "$work/extracted/usr/bin/fcw"
check "package's copyright: debian/copyright" same "$work/extracted/usr/share/doc/fcw/copyright" "$top/debian/copyright"
check "package's changelog: debian/changelog" \
    same <(gzip -dc "$work/extracted/usr/share/doc/fcw/changelog.gz") "$top/debian/changelog"
check "package's man page: doc/fcw.1" same <(gzip -dc "$work/extracted/usr/share/man/man1/fcw.1.gz") "$top/doc/fcw.1"

# The packaged binary is stripped (no debug sections, no symbol table, no .comment) and
# points to its debug file, which fcw-dbgsym holds under the binary's build ID.
fcw_bin=$work/extracted/usr/bin/fcw
check "packaged fcw: no debug section" not has_section "$fcw_bin" '\.debug_'
check "packaged fcw: no symbol table" not has_section "$fcw_bin" '\.symtab'
check "packaged fcw: no .comment section" not has_section "$fcw_bin" '\.comment'
check "packaged fcw: a link to its debug file" has_section "$fcw_bin" '\.gnu_debuglink'
# The static Linux build is for the release archive; the package is linked as Debian wants.
check "packaged fcw: linked dynamically, with the C library (NEEDED libc.so.6)" \
    grep -q -E 'NEEDED.*\[libc\.so\.6\]' <(readelf -d "$fcw_bin")
build_id=$(readelf -n "$fcw_bin" | sed -n 's/^ *Build ID: //p')
dpkg -x "$dbgsym" "$work/dbgsym"
debug_file=$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
check "fcw-dbgsym: the debug file of build ID ${build_id:-none}" test -n "$build_id" -a -f "$debug_file"
check "fcw-dbgsym: its debug information" has_section "$debug_file" '\.debug_info'

# Installed and removed by dpkg itself, in a root of its own (libc6 is not in that
# root's database, so the dependency is waived there).
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends -i "$deb" >"$work/dpkg-i.log" 2>&1
check "dpkg -i into a throwaway root" is "$?" 0
check "dpkg -i: fcw installed" try_fcw "$root/usr/bin/fcw"

# The package's autopkgtests (debian/tests/control), run as autopkgtest runs them: from
# the top of a clean copy of the sources, with AUTOPKGTEST_TMP, against the installed
# package (here the throwaway root's, first on the PATH); each must end with status 0 and
# write nothing to standard error.
mapfile -t autopkgtests < <(sed -n 's/^Tests: *//p' "$top/debian/tests/control" | tr ', ' '\n\n' | grep .)
check "debian/tests/control: names its tests (${autopkgtests[*]})" test "${#autopkgtests[@]}" -gt 0
for t in "${autopkgtests[@]}"; do
    mkdir -p "$work/autopkgtest-$t"
    (cd "$work/source/fcw" && PATH=$root/usr/bin:$PATH AUTOPKGTEST_TMP=$work/autopkgtest-$t \
        "debian/tests/$t" >"$work/autopkgtest-$t.out" 2>"$work/autopkgtest-$t.err")
    status=$?
    check "autopkgtest $t: passed ($(tail -n 3 "$work/autopkgtest-$t.out" | tr '\n' ' '))" is "$status" 0
    check "autopkgtest $t: nothing on standard error ($(head -n 3 "$work/autopkgtest-$t.err"))" \
        not test -s "$work/autopkgtest-$t.err"
    check "autopkgtest $t: it ran the package's fcw" grep -q -x "testing $root/usr/bin/fcw" "$work/autopkgtest-$t.out"
done
dpkg --root="$root" --force-not-root -r fcw >"$work/dpkg-r.log" 2>&1
check "dpkg -r: ran" is "$?" 0
check "dpkg -r: nothing left behind" is "$(find "$root" -path "$root/var" -prune -o -type f -print)" ""

summary "install and package"
