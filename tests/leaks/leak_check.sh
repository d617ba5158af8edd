#!/bin/sh
# Runs end-to-end programs under AddressSanitizer's allocator and reports
# the memory each leaves unreachable at exit, and any second or wrong free.
# The programs are built by vyr as usual and run with the sanitizer's library
# preloaded, so neither vyr nor the runtime needs a sanitized build.
#   leak_check.sh [--faults-only] VYR E2E_DIR WORK [CASE...]
# Without CASE names every case of E2E_DIR is run and each is reported. With
# names, only those run, and any leak among them fails the check (exit 1).
# With --faults-only leaks are allowed and only a second or wrong free or a
# read of freed memory counts.
# A case that does not build or that is expected to fail is skipped.
set -u
leaks=1
if [ "$1" = --faults-only ]; then leaks=0; shift; fi
vyr=$1 dir=$2 work=$3
shift 3
asan=$(gcc -print-file-name=libasan.so)
if [ ! -e "$asan" ]; then
  echo "leak_check: no libasan.so beside gcc; nothing checked"
  exit 0
fi
strict=0
if [ $# -gt 0 ]; then strict=1; fi
if [ $# -eq 0 ]; then
  set --
  for file in "$dir"/*.vyr; do set -- "$@" "$(basename "$file" .vyr)"; done
fi
rm -rf "$work" && mkdir -p "$work"
leaking=0 clean=0 skipped=0
for name in "$@"; do
  if [ -f "$dir/$name.exit" ] && [ "$(cat "$dir/$name.exit")" != 0 ]; then
    skipped=$((skipped + 1)); continue
  fi
  case_dir="$work/$name"
  mkdir -p "$case_dir"
  cp "$dir/$name.vyr" "$case_dir/"
  if [ -d "$dir/$name.modules" ]; then cp -R "$dir/$name.modules/." "$case_dir/"; fi
  if ! (cd "$case_dir" && "$vyr" build "$name.vyr" >build.log 2>&1); then
    skipped=$((skipped + 1)); continue
  fi
  report=$(cd "$case_dir" && LD_PRELOAD="$asan" \
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=$leaks:exitcode=23 \
    "./$name" </dev/null 2>&1 >/dev/null)
  summary=$(printf '%s\n' "$report" | grep -E 'SUMMARY: (Leak|Address)Sanitizer' || true)
  if [ -n "$summary" ]; then
    leaking=$((leaking + 1))
    echo "$name: ${summary#SUMMARY: }"
  else
    clean=$((clean + 1))
  fi
done
echo "leak_check: $clean clean, $leaking leaking or faulty, $skipped skipped"
if [ "$strict" = 1 ] && [ "$leaking" -gt 0 ]; then exit 1; fi
exit 0
