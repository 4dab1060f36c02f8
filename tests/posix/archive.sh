#!/usr/bin/env bash
# The static Linux build's release archive as a user gets it, unpacked by tar: one folder
# named as the archive, holding fcw, its man page, README.md, LICENSE and the sample
# model, nothing else; the program executable and the build's own bytes, the other files
# the sources' as they are (texts with line feeds, not CR LF). Then the README's commands
# for the archive, run as written from the folder the archive was downloaded to: they
# turn a copy of the sample over and install fcw and its man page under /usr/local (a
# /usr/local of the test's own, in a mount namespace).
# usage: archive.sh TAR.GZ FCW
set -u
archive=$(realpath "$1")
fcw=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
enter_scratch

folder=$(basename "$archive" .tar.gz)
mkdir files
tar -xzf "$archive" -C files
check "archive: one folder, $folder" is "$(ls files)" "$folder"
check "archive: fcw, fcw.1, LICENSE, README.md and cube.3d in $folder, nothing else" \
    is "$(tar -tzf "$archive" | sort | tr '\n' ' ')" \
    "$folder/LICENSE $folder/README.md $folder/cube.3d $folder/fcw $folder/fcw.1 "
unpacked=files/$folder
check "fcw: executable" test -x "$unpacked/fcw"
check "fcw: the build's own" same "$unpacked/fcw" "$fcw"
for pair in fcw.1=doc/fcw.1 README.md=README.md LICENSE=LICENSE cube.3d=examples/cube.3d; do
    check "${pair%%=*}: not executable" not test -x "$unpacked/${pair%%=*}"
    check "${pair%%=*}: $top's ${pair#*=}, byte for byte" same "$unpacked/${pair%%=*}" "$top/${pair#*=}"
done
check "the texts: no CR" not grep -q $'\r' "$unpacked/fcw.1" "$unpacked/README.md" "$unpacked/LICENSE"

cp "$top/examples/cube.3d" "$unpacked/CUBE.3d"
(cd "$unpacked" && ./fcw CUBE >../../out)
status=$?
expect_output want "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
check "the archive's fcw: messages" same out want
check "the archive's fcw: status 0" is "$status" 0
check "the archive's fcw: the cube turned over" not same "$unpacked/CUBE.3d" "$top/examples/cube.3d"

# The README's block of commands for this archive: the sh block that unpacks it by name.
awk -v name="tar -xzf $(basename "$archive")" '
    /^```/ { if (inside) { if (index(block, name)) { printf "%s", block; found++ } inside = 0 }
             else if ($0 == "```sh") { inside = 1; block = "" }
             next }
    inside { block = block $0 "\n" }
    END { exit found == 1 ? 0 : 1 }' "$top/README.md" >readme.sh
status=$?
check "README.md: one sh block unpacks $(basename "$archive")" is "$status" 0
check "README.md's block: installs fcw under /usr/local" grep -q 'install .*fcw /usr/local/bin' readme.sh
check "README.md's block: installs fcw.1 under /usr/local" grep -q 'install .*fcw\.1 /usr/local/share/man/man1' readme.sh

# Run as the user would, from the download folder, with sudo standing for the root the
# namespace gives; /usr/local is an empty one of the test's own, as a new system has it.
mkdir -p download usr-local/bin usr-local/share/man
cp "$archive" download/
# Each command (a line, or lines joined by a backslash) must succeed, not only the last
# of an && list.
cat >run-readme.sh <<'RUN'
set -o pipefail
mount --bind "$1/usr-local" /usr/local || exit 1
sudo() { "$@"; }
cd "$1/download" || exit 1
cmd=""
while IFS= read -r line; do
    cmd+=$line
    if [[ $cmd == *\\ ]]; then
        cmd=${cmd%\\}
        continue
    fi
    echo "\$ $cmd"
    eval "$cmd" </dev/null || { echo "== failed: $cmd"; exit 1; }
    cmd=""
done <"$1/readme.sh"
cd "$1/download" || exit 1
cp "$2" "$1/download/AGAIN.3d"
echo "== installed: $(command -v fcw)"
fcw AGAIN
RUN
if [ "$(id -u)" = 0 ]; then as_root=(unshare -m); else as_root=(unshare -r -m); fi
if "${as_root[@]}" true 2>/dev/null; then
    PATH=/usr/local/bin:$PATH "${as_root[@]}" bash run-readme.sh "$PWD" "$top/examples/cube.3d" >readme.out 2>&1
    status=$?
    check "README's commands: they run as written, status 0 ($(tail -n 3 readme.out | tr '\n' ' '))" is "$status" 0
    check "README's commands: the copy of the sample turned over" \
        bash -c 'cmp -s "$1" "$2" && ! cmp -s "$1" "$3"' _ "download/$folder/CUBE.3d" "$unpacked/CUBE.3d" \
        "$top/examples/cube.3d"
    check "README's commands: the sample in the archive's folder left as it was" \
        same "download/$folder/cube.3d" "$top/examples/cube.3d"
    check "README's commands: the installed fcw is the one on the PATH" \
        grep -q -x "== installed: /usr/local/bin/fcw" readme.out
    check "README's commands: fcw installed, the archive's own, mode 755" \
        bash -c 'cmp -s "$1" "$2" && [ "$(stat -c %a "$1")" = 755 ]' _ usr-local/bin/fcw "$fcw"
    check "README's commands: fcw.1 installed where man finds it, mode 644" \
        bash -c 'cmp -s "$1" "$2" && [ "$(stat -c %a "$1")" = 644 ]' _ usr-local/share/man/man1/fcw.1 \
        "$top/doc/fcw.1"
    expect_output want-installed "$M1" "" "$M4" AGAIN.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
    check "README's commands: the installed fcw turns a model over" \
        same <(sed -n '/^== installed: /,$p' readme.out | tail -n +2) want-installed
else
    echo "skipped: the README's commands (no mount namespace to give them a /usr/local of their own)"
fi

summary "Linux archive"
