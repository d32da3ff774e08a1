#!/bin/sh
# Installs the Debian packages the part-file host (tools/velidor) and its
# tests need, when any is missing: the mesh reader, the voxelizer (whose CMake
# module also wants Boost.Iostreams), libpng, the option parser, and VTK's Python readers for the
# file read-back tests. Run before configuring; afterwards CMake turns
# VELIDOR_BUILD_HOST_TOOL on by itself.
set -eu

packages="libassimp-dev libopenvdb-dev libboost-iostreams-dev libpng-dev libcli11-dev python3-vtk9"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "host tool packages: all present"
    exit 0
fi

echo "host tool packages: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
