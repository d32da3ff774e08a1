#!/usr/bin/env bash
# Windows job: cross-builds VelidorInteractiveSolverdll.dll with MinGW-w64,
# checks its export table, runs the unit tests under Wine and compares the
# results on the sample part with the Linux build's, byte for byte.
# Installs the cross compiler, Wine and the GoogleTest sources when missing.
# Exits non-zero on any failure. JOBS sets the build and test parallelism.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-4}
start=$(date +%s)

step() { printf '\n== windows: %s\n' "$*"; }

find_wine() {
  local candidate
  for candidate in wine64 /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
    if command -v "$candidate" >/dev/null 2>&1; then return 0; fi
  done
  return 1
}

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
find_wine || missing+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

step "Linux reference build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target velidor_result_dump velidor_demo

step "MinGW-w64 build"
# A fresh Wine prefix in the build folder for every run.
rm -rf build/mingw/wineprefix build/mingw/wineprefix.lock
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"

step "export table, unit tests under Wine"
wine_run=$root/cmake/wine_run.sh
export VELIDOR_WINEPREFIX=$root/build/mingw/wineprefix
wineserver=
for candidate in /usr/lib/wine/wineserver /usr/lib/x86_64-linux-gnu/wine/wineserver "$(dirname "$(command -v wine64 || echo .)")/wineserver" wineserver; do
  if command -v "$candidate" >/dev/null 2>&1; then wineserver=$(command -v "$candidate"); break; fi
done
# One wineserver for the whole job: a server that exits between two tests can
# reset the next test's client while it connects ("recvmsg: Connection reset
# by peer"). Creating the prefix leaves no server running (--version starts
# none); the first program then starts Wine's own services, which live as
# long as the server: started here, they hold none of ctest's pipes.
"$wine_run" --version >/dev/null
if [ -n "$wineserver" ]; then
  WINEPREFIX=$VELIDOR_WINEPREFIX "$wineserver" -p
  trap 'WINEPREFIX=$VELIDOR_WINEPREFIX "$wineserver" -k 2>/dev/null || true' EXIT
else
  echo "windows: no wineserver found; each test starts its own" >&2
fi
"$wine_run" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
ctest --preset mingw -j "$jobs" --timeout 600

step "Linux and Windows results"
out=build/mingw/compare
rm -rf "$out" && mkdir -p "$out"
status=0

# same WHAT SIZE LINUX WINDOWS: reports whether the two outputs are identical.
same() {
  if cmp "$3" "$4"; then
    echo "$1 identical ($2)"
  else
    echo "$1 differs: diff $3 $4" >&2
    diff "$3" "$4" | head -40 >&2 || true
    status=1
  fi
}

build/release/tools/result_dump/velidor_result_dump > "$out/dump.linux"
"$wine_run" build/mingw/bin/velidor_result_dump.exe > "$out/dump.windows"
same "result dump" "$(wc -c < "$out/dump.linux") bytes" "$out/dump.linux" "$out/dump.windows"

# The demo's report, less its timings and the console's CR LF line ends.
normalise() { sed -E -e 's/\r$//' -e 's/[0-9]+(\.[0-9]+)? ms\b/<time> ms/g' -e 's/^(Total time: ).*/\1<time>/'; }
build/release/tools/demo/velidor_demo > "$out/demo.linux.raw"
"$wine_run" build/mingw/bin/velidor_demo.exe > "$out/demo.windows.raw"
normalise < "$out/demo.linux.raw" > "$out/demo.linux"
normalise < "$out/demo.windows.raw" > "$out/demo.windows"
same "demo report" "$(wc -l < "$out/demo.linux") lines" "$out/demo.linux" "$out/demo.windows"

if [ "$status" -ne 0 ]; then
  echo "windows: Linux and Windows results differ" >&2
  exit "$status"
fi
echo "windows: DLL exports, tests under Wine and Linux/Windows results all good in $(( $(date +%s) - start )) s"
