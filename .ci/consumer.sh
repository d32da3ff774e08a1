#!/usr/bin/env bash
# Installs the library into a temporary prefix and moves the prefix (nothing
# installed may depend on where it was installed), then builds and runs the
# host program of tests/consumer twice: configured with find_package, and
# compiled with the flags of pkg-config. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "consumer.sh: $*" >&2; exit 1; }

echo "== build and install the library"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELIDOR_BUILD_TESTS=OFF -DVELIDOR_BUILD_BENCHMARKS=OFF -DVELIDOR_BUILD_TOOLS=OFF
cmake --build "$work/build" -j4
cmake --install "$work/build" --prefix "$work/staged"
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

pc=$(find "$prefix" -name VelidorInteractiveSolver.pc -print -quit)
[ -n "$pc" ] || fail "no pkg-config file installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
version=$(pkg-config --modversion VelidorInteractiveSolver)
major=${version%%.*}
libdir=$(cd "$(pkg-config --variable=libdir VelidorInteractiveSolver)" && pwd)

echo "== the shared library's SONAME carries the major version"
soname=$(readelf -d "$libdir/libVelidorInteractiveSolverdll.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libVelidorInteractiveSolverdll.so.$major" ] || fail "SONAME is '$soname'"

echo "== consumer configured with find_package"
cmake -S "$src/tests/consumer" -B "$work/consumer-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_REQUIRED_VERSION="$major.0"
grep -q "^VelidorInteractiveSolver_DIR:PATH=$prefix/" "$work/consumer-cmake/CMakeCache.txt" ||
  fail "find_package found a package outside $prefix"
cmake --build "$work/consumer-cmake"
"$work/consumer-cmake/velidor_consumer"

echo "== find_package refuses the next major version"
if cmake -S "$src/tests/consumer" -B "$work/consumer-next-major" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
     -DCONSUMER_REQUIRED_VERSION="$((major + 1)).0" >"$work/next-major.log" 2>&1; then
  fail "find_package accepted version $((major + 1)).0 of $version"
fi
grep -q "compatible with requested version" "$work/next-major.log" ||
  { cat "$work/next-major.log" >&2; fail "configuring for version $((major + 1)).0 failed for another reason"; }

echo "== consumer compiled with pkg-config"
# shellcheck disable=SC2046  # pkg-config prints several flags
"$cxx" -std=c++17 -Wall -Wextra -O2 -DCONSUMER_EXPECTED_VERSION="\"$version\"" \
  "$src/tests/consumer/main.cpp" -o "$work/consumer-pkgconfig" \
  $(pkg-config --cflags --libs VelidorInteractiveSolver) -Wl,-rpath,"$libdir"
"$work/consumer-pkgconfig"

echo "== both consumers load the library by its SONAME"
for exe in "$work/consumer-cmake/velidor_consumer" "$work/consumer-pkgconfig"; do
  readelf -d "$exe" | grep -q "(NEEDED).*\[$soname\]" || fail "$exe does not load $soname"
done
echo "== consumers passed"
