#!/usr/bin/env bash
# The Windows native build under Wine: the toolchain finds the stand-in
# gcc.exe at the first fixed MinGW location, calls it with the Windows flags
# and PATH, and runs the program it "linked" (a copy of the test child).
# Usage: wine_native_build.sh VYR.exe FAKE_GCC.exe TEST_CHILD.exe WINEPREFIX
set -euo pipefail
vyr=$1 fake_gcc=$2 child=$3 prefix=$4
wine_run="$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run"
export VYR_WINEPREFIX=$prefix
[ -d "$prefix/drive_c" ] || "$wine_run" wineboot --init >/dev/null 2>&1 || true
gcc_dir="$prefix/drive_c/msys64/mingw64/bin"
mkdir -p "$gcc_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'fn main() {\n    println("hi")\n}\n' >hello.vyr
export FAKE_GCC_LOG="Z:$work/gcc.log" FAKE_GCC_STUB="Z:$child" FAKE_GCC_SUFFIX=.exe
export STUB_STDOUT="Hello from hello.exe" STUB_EXIT=3
unset FAKE_GCC_EXIT FAKE_GCC_STDERR

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs vyr.exe; sets code, out and err (carriage returns removed).
run_vyr() {
    set +e
    "$wine_run" "$vyr" "$@" >out.txt 2>err.txt
    code=$?
    set -e
    out=$(tr -d '\r' <out.txt)
    err=$(tr -d '\r' <err.txt)
}

expect_eq() { [ "$2" == "$3" ] || fail "$1: expected [$3], got [$2]"; }

# The road through the fixed location: Windows flags, PATH, ".exe" names.
cp "$fake_gcc" "$gcc_dir/gcc.exe"
run_vyr run hello.vyr
expect_eq "exit code" "$code" 3
expect_eq "stdout" "$out" $'Compiled: hello.exe\nHello from hello.exe'
expect_eq "stderr" "$err" ""
mapfile -t log < <(tr -d '\r' <gcc.log)
expect_eq "include ." "${log[0]:-}" "-I."
[[ "${log[1]:-}" == -I?:\\* ]] || fail "root include: ${log[1]:-}"
expect_eq "-o" "${log[4]:-}" "-o"
expect_eq "output" "${log[5]:-}" "hello"
expect_eq "merged C" "${log[6]:-}" "hello.merged.c"
n=${#log[@]}
expect_eq "flags" "${log[*]:n-7:6}" "-mconsole -lws2_32 -lgdi32 -luser32 -lmsimg32 -lbcrypt"
[[ "${log[n-1]}" == 'PATH=C:\msys64\mingw64\bin;C:\msys64\mingw64\lib;'?* ]] ||
    fail "gcc PATH: ${log[n-1]}"
[ -f hello.merged.c ] || fail "no merged C file"

# GCC's failure is reported with its error text.
FAKE_GCC_EXIT=1 FAKE_GCC_STDERR="boom" run_vyr build hello.vyr
expect_eq "failed gcc exit code" "$code" 1
expect_eq "failed gcc stderr" "$err" $'C compilation failed:\nboom\nThis is a fault of vyr, not of the program: GCC rejected the C that vyr wrote for it.'

# Without any GCC the toolchain says so and ends with 101.
rm "$gcc_dir/gcc.exe"
run_vyr build hello.vyr
expect_eq "missing gcc exit code" "$code" 101
[[ "$err" == "Failed to run gcc - is MinGW GCC installed?: "* ]] || fail "missing gcc: $err"

[ "$failures" -eq 0 ] && echo "native build under Wine: all checks passed"
exit $((failures > 0))
