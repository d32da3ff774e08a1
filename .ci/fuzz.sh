#!/usr/bin/env bash
# Fuzz smoke run: builds the libFuzzer harnesses with clang, seeds their
# corpora and runs each for FUZZ_SECONDS (default 60); any crash, sanitizer
# report or broken invariant fails the run and leaves its input in
# build/fuzz/artifacts/. A longer run: FUZZ_SECONDS=3600 bash .ci/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz
out=build/fuzz
mkdir -p "$out/artifacts" "$out/corpus/inspectors" "$out/corpus/fill" "$out/corpus/weld_lines"
"$out/fuzz/fuzz_seeds" "$out/corpus"
for harness in inspectors fill weld_lines; do
  echo "== fuzzing $harness for ${seconds} s"
  status=0
  "$out/fuzz/fuzz_$harness" -max_total_time="$seconds" -close_fd_mask=1 -max_len=4096 \
    -malloc_limit_mb=512 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/${harness}-" "$out/corpus/$harness" >"$out/$harness.log" 2>&1 || status=$?
  grep -E "reach:|stat::number_of_executed_units|DONE|ERROR|SUMMARY|invariant" "$out/$harness.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzzing $harness found a fault (exit $status); inputs in $out/artifacts" >&2
    exit 1
  fi
done

# The host's part reading (reader in its bounded child process, voxelizer),
# built when the host's packages are present. Its reader runs in a child that
# may allocate up to its own limit, so libFuzzer's malloc limit is lifted and
# only this process's resident size is watched.
if [ -x "$out/fuzz/fuzz_part_reading" ]; then
  mkdir -p "$out/corpus/part_reading"
  "$out/fuzz/fuzz_part_reading_seeds" "$out/corpus/part_reading"
  # STEP and IGES seeds: the CAD fixture parts, behind the bytes that pick .step (4) and .iges (5).
  if [ -x "$out/fixtures/velidor_make_cad_parts" ]; then
    cad=$(mktemp -d)
    # OpenCASCADE keeps its session tables to the end of the process (see the suppressions).
    LSAN_OPTIONS=suppressions=$PWD/tests/host/lsan_suppressions.txt "$out/fixtures/velidor_make_cad_parts" "$cad" >/dev/null
    for f in box drafted_box cylinder_with_hole two_solids box_inch; do
      { printf '\004'; cat "$cad/$f.step"; } > "$out/corpus/part_reading/$f.step"
    done
    { printf '\005'; cat "$cad/box.iges"; } > "$out/corpus/part_reading/box.iges"
    rm -rf "$cad"
  fi
  echo "== fuzzing part_reading for ${seconds} s"
  status=0
  # Long enough for the STEP seeds (box.step is about 16 KB).
  "$out/fuzz/fuzz_part_reading" -max_total_time="$seconds" -close_fd_mask=1 -max_len=40000 -timeout=30 \
    -malloc_limit_mb=1048576 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/part_reading-" "$out/corpus/part_reading" >"$out/part_reading.log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|DONE|ERROR|SUMMARY" "$out/part_reading.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzzing part_reading found a fault (exit $status); inputs in $out/artifacts" >&2
    exit 1
  fi
fi
