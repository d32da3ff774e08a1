#!/bin/sh
# Runs a Windows program under 64-bit Wine without a display, in the prefix
# named by VELIDOR_WINEPREFIX (default: ./wineprefix under the current
# directory's build tree, see below). The prefix is created on first use,
# once, under a lock, so that parallel test runs do not race to create it.
set -eu

prefix=${VELIDOR_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  # ctest and test discovery run inside the build tree: use the prefix beside CMakeCache.txt.
  dir=$(pwd)
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || { echo "wine_run.sh: no build tree above $(pwd); set VELIDOR_WINEPREFIX" >&2; exit 2; }
  prefix="$dir/wineprefix"
fi

wine=
for candidate in wine64 /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then wine=$(command -v "$candidate"); break; fi
done
[ -n "$wine" ] || { echo "wine_run.sh: wine64 not found" >&2; exit 2; }

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko install prompts, no display.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    wineserver=$(dirname "$wine")/wineserver
    [ -x "$wineserver" ] || wineserver=wineserver
    "$wineserver" -w 2>/dev/null || true
  fi
) 9>"$prefix.lock"

# Without address-space randomisation: with it, about one start in 1,500 fails
# with "failed to map the shared user data" when a random mapping lands where
# Wine needs its fixed one.
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$wine" "$@"
fi
exec "$wine" "$@"
