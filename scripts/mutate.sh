#!/usr/bin/env bash
# Mutation testing: each mutant of the list changes one piece of the code the way a real
# fault would (a condition flipped, a check dropped, a result ignored), and the suites of
# the platforms it touches must then fail. Prints one line a mutant and a count per file.
# Not part of scripts/test: a run takes an hour or more.
#
# usage: scripts/mutate.sh [LIST] [PATTERN]   (LIST: tests/mutants.txt; PATTERN: run only
#        the mutants whose file matches it)   FCW_MUTATE_JOBS: workers (nproc / 3)
#
# LIST holds blocks:
#   @ FILE SUITE...          the file and the suites that must catch it (platforms, as
#                            tests/<name>/platform.txt names them); "= REASON" after them
#                            marks an equivalent mutant, listed for the record and not run
#   - TEXT                   the text to change, once in the file
#   + TEXT                   what it becomes (nothing after "+" deletes it)
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
list=$(realpath "${1:-$top/tests/mutants.txt}")
pattern=${2:-}
jobs=${FCW_MUTATE_JOBS:-$(( $(nproc) / 3 > 0 ? $(nproc) / 3 : 1 ))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The suites: a platform's mutant workflows (tests/<name>/platform.txt), run from the
# worker's copy of the sources.
python3 "$top/scripts/platforms.py" check || exit 1
suite_presets() {
    python3 "$top/scripts/platforms.py" | grep -q -x -F -e "$1" || return 0
    python3 "$top/scripts/platforms.py" "$1" mutant-workflows | tr '\n' ' '
}

# Split the list into one file a mutant: N.mutant holding FILE, SUITES, FROM, TO.
perl -e '
    my ($list, $dir, $pattern) = @ARGV;
    open(my $in, "<", $list) or die "$list: $!\n";
    my ($n, $out) = (0, undef);
    while (my $line = <$in>) {
        next if $line =~ /^\s*(#|$)/;
        if ($line =~ /^@ (\S+) (.*)$/) {
            my ($file, $suites) = ($1, $2);
            close $out if $out;
            $out = undef;
            next if $pattern ne "" && $file !~ /$pattern/;
            open($out, ">", sprintf("%s/%04d.mutant", $dir, ++$n)) or die;
            print $out "$file\n$suites\n";
        } elsif ($out && $line =~ /^([-+]) ?(.*)$/) {
            print $out "$1$2\n";
        }
    }
' "$list" "$work" "$pattern"

# run_mutant WORKER MUTANT: applies it in the worker's copy, runs its suites, restores.
run_mutant() {
    local src=$work/worker-$1/src mutant=$2 file suites from to result=survived preset
    file=$(sed -n 1p "$mutant")
    suites=$(sed -n 2p "$mutant")
    if [[ $suites == *"="* ]]; then
        echo "equivalent  $file: $(sed -n 3p "$mutant" | cut -c2-)  (${suites#*= })"
        return
    fi
    cp "$src/$file" "$mutant.orig"
    if ! perl -e '
        my ($path, $mutant) = @ARGV;
        open(my $m, "<", $mutant) or die; my @l = <$m>; close $m; chomp @l;
        my $from = join("\n", map { substr($_, 1) } grep { /^-/ } @l[2..$#l]);
        my $to = join("\n", map { substr($_, 1) } grep { /^\+/ } @l[2..$#l]);
        local $/; open(my $f, "<", $path) or die; my $text = <$f>; close $f;
        my $at = index($text, $from);
        exit 1 if $at < 0 || index($text, $from, $at + 1) >= 0;
        substr($text, $at, length $from) = $to;
        open($f, ">", $path) or die; print $f $text; close $f;' "$src/$file" "$mutant"; then
        echo "NOT FOUND   $file: $(sed -n 3p "$mutant" | cut -c2-)"
        return
    fi
    for suite in ${suites%%=*}; do
        for preset in $(suite_presets "$suite"); do
            if ! (cd "$src" && cmake --preset "$preset" >/dev/null 2>&1 && cmake --build --preset "$preset" >/dev/null 2>&1); then
                result="killed (does not build: $preset)"
                break 2
            fi
            if ! (cd "$src/build/$preset" && ctest --output-on-failure --stop-on-failure --timeout 600 >"$mutant.$preset.log" 2>&1); then
                result="killed by $preset: $(grep -m 3 -h -E '^FAIL|\*\*\*|\[  FAILED  \]' "$mutant.$preset.log" | sed 's/  */ /g' | tr '\n' ' ' | cut -c1-160)"
                break 2
            fi
        done
    done
    cp "$mutant.orig" "$src/$file"
    local why=""
    [ "$result" = survived ] || why="   [${result#* }]"
    printf '%-11s %s: %s -> %s%s\n' "${result%% *}" "$file" "$(sed -n 3p "$mutant" | cut -c2-)" \
        "$(sed -n 4p "$mutant" | cut -c2-)" "$why"
}

# Each worker has its own copy of the sources and build folders, and takes every
# jobs-th mutant.
worker() {
    local i=$1 m k=0
    trap - EXIT
    mkdir -p "$work/worker-$i/src"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/worker-$i/src")
    for m in "$work"/*.mutant; do
        [ $((k++ % jobs)) = "$i" ] && run_mutant "$i" "$m"
    done >"$work/worker-$i.out"
}
for i in $(seq 0 $((jobs - 1))); do worker "$i" & done
wait
cat "$work"/worker-*.out | sort -k 2 | tee "$work/all.out"
echo
awk '$1 == "killed" || $1 == "survived" { f = $2; sub(/:$/, "", f); n[f]++; if ($1 == "killed") k[f]++ }
     END { for (f in n) { printf "%-40s %3d of %3d killed (%.0f%%)\n", f, k[f], n[f], 100 * k[f] / n[f]; tk += k[f]; tn += n[f] }
           if (tn) printf "%-40s %3d of %3d killed (%.0f%%)\n", "all", tk, tn, 100 * tk / tn }' "$work/all.out"
