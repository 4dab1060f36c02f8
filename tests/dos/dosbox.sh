#!/usr/bin/env bash
# Runs FCW.COM inside DOSBox on real files: every case of cases.sh in one DOSBox session,
# driven by a batch file that records each exit status; then compares outputs and files
# byte for byte.
# usage: dosbox.sh FCW.COM HOOK.COM LOW.COM FCW.COM.map
set -u
com=$(realpath "$1")
hook_com=$(realpath "$2")
low_com=$(realpath "$3")
com_map=$(realpath "$4")
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=tests/dos/cases.sh
source "$tests_dir/dos/cases.sh"
# DOSBox dates the files as the host does.
dos_dates=yes
enter_scratch

mkdir run && cd run || exit 1
cp "$com" FCW.COM
dos_prepare
printf 'EXIT\r\n' >>RUN.BAT

dosbox RUN.BAT
check "DOSBox ran to the end of the batch (no hang)" is "$?" 0
dos_check DOSBox

summary "DOSBox"
