#!/usr/bin/env bash
# Runs one sample program and compares its whole standard output with the
# expected text, line by line, and checks that it ends with exit code 0.
#
#   run_sample.sh [--quiet-stderr] [--env NAME=VALUE]... [--file NAME EXPECTED_FILE]
#                 EXPECTED PROGRAM [ARG...]
#   run_sample.sh [OPTION]... --build VYR SOURCE EXPECTED [EMULATOR...]
#
# PROGRAM may be an emulator followed by the program (scripts/wine-run for the
# Windows build); "\r\n" line ends are read as "\n". With --build the program
# is a Vyr source: its folder is copied to a scratch directory, built there
# with `VYR build` (VYR may be the Windows toolchain under Wine, tests/wine),
# and the executable it wrote is run, after the emulator when one is given.
#
# In the expected text "{{num}}" stands for one decimal number (sign, fraction
# and exponent optional): it masks values that change from run to run, such as
# timings.
# With --quiet-stderr the program must also write nothing to standard error
# (left out under Wine, which may write start-up notices there); --env runs
# the program with the setting added to its environment. With --exact the
# output is compared byte for byte, carriage returns included, and no mask
# applies; --crlf then expects each line feed of the expected text as CR LF, as
# a Windows program writes it in text mode. With --file NAME EXPECTED_FILE the
# program runs in an empty folder holding only a stale NAME, and must leave
# NAME there with the expected text ("\r\n" read as "\n") in its place.
set -uo pipefail
export LC_ALL=C
quiet_stderr=0
exact=0
crlf=0
settings=()
file_name=
file_expected=
build_with=
while [ $# -gt 0 ]; do
  case "$1" in
    --quiet-stderr) quiet_stderr=1 ;;
    --exact) exact=1 ;;
    --crlf) crlf=1 ;;
    --env) settings+=("$2"); shift ;;
    --file) file_name=$2; file_expected=$3; shift 2 ;;
    --build) build_with=$2 source=$3; shift 2 ;;
    *) break ;;
  esac
  shift
done
expected=$1
shift

# The program runs in a folder of its own: a relative path is taken from here.
[[ "${1:-}" == /* || "${1:-}" != */* ]] || set -- "$PWD/$1" "${@:2}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ -n "$build_with" ]; then
  mkdir "$scratch/source"
  cp -R "$(dirname "$source")/." "$scratch/source/"
  name=$(basename "$source" .vyr)
  if ! (cd "$scratch/source" && "$build_with" build "$name.vyr") </dev/null >"$scratch/build-log" 2>&1; then
    echo "FAIL: $build_with build $source failed"
    cat "$scratch/build-log"
    exit 1
  fi
  program=$scratch/source/$name
  [ -f "$program.exe" ] && program=$program.exe
  set -- "$@" "$program"
fi

mkdir "$scratch/run"
[ -z "$file_name" ] || echo "stale content" >"$scratch/run/$file_name"
(cd "$scratch/run" && exec env "${settings[@]}" "$@") <"/dev/null" >"$scratch/raw" 2>"$scratch/err"
code=$?
sed 's/\r$//' "$scratch/raw" >"$scratch/out"

fail() {
  echo "FAIL: $*"
  echo "--- expected ($expected)"
  cat "$expected"
  echo "--- actual standard output"
  cat "$scratch/out"
  echo "--- actual standard error"
  cat "$scratch/err"
  exit 1
}

[ "$code" -eq 0 ] || fail "exit code $code, expected 0"
if [ "$quiet_stderr" -eq 1 ] && [ -s "$scratch/err" ]; then
  fail "output on standard error"
fi

if [ -n "$file_name" ]; then
  [ -f "$scratch/run/$file_name" ] || fail "no file $file_name was written"
  sed 's/\r$//' "$scratch/run/$file_name" >"$scratch/file"
  cmp -s "$file_expected" "$scratch/file" ||
    fail "$file_name differs from $file_expected: $(diff "$file_expected" "$scratch/file")"
fi

if [ "$exact" -eq 1 ]; then
  if [ "$crlf" -eq 1 ]; then
    perl -pe 's/\n/\r\n/' "$expected" >"$scratch/want"
  else
    cp "$expected" "$scratch/want"
  fi
  cmp -s "$scratch/want" "$scratch/raw" ||
    fail "not the same bytes: $(cmp "$scratch/want" "$scratch/raw" 2>&1)"
  echo "PASS: the output is byte for byte $expected"
  exit 0
fi

number='[-+]?[0-9]+([.][0-9]+)?(e[-+]?[0-9]+)?'
mapfile -t want <"$expected"
mapfile -t got <"$scratch/out"
# A missing final line feed would hide in mapfile; check it separately.
if [ -s "$scratch/out" ] && [ -n "$(tail -c 1 "$scratch/out")" ]; then
  fail "the output does not end with a line feed"
fi
[ "${#want[@]}" -eq "${#got[@]}" ] || fail "${#got[@]} lines, expected ${#want[@]}"
for i in "${!want[@]}"; do
  line=${want[$i]}
  if [[ "$line" == *"{{num}}"* ]]; then
    # Quote every character a regular expression treats specially, then open
    # the placeholders up again.
    pattern=$(printf '%s' "$line" | sed -e 's/[].[*+?(){}|$\\]/[&]/g' -e 's/\^/\\^/g' \
      -e 's/\[{]\[{]num\[}]\[}]/'"$number"'/g')
    [[ "${got[$i]}" =~ ^${pattern}$ ]] || fail "line $((i + 1)) differs: '${got[$i]}'"
  else
    [ "${got[$i]}" == "$line" ] || fail "line $((i + 1)) differs: '${got[$i]}'"
  fi
done
echo "PASS: ${#got[@]} lines match $expected"
