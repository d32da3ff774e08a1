#!/bin/sh
# Installs the Debian packages the part-file host (tools/velidor) and its
# tests need, when any is missing: the mesh reader, the voxelizer (whose CMake
# module also wants Boost.Iostreams), libpng, the option parser, VTK's Python
# readers for the file read-back tests, and pybind11, numpy, dask.distributed
# and pytest for the Python module and its batch runs. Run before configuring;
# afterwards CMake turns VELIDOR_BUILD_HOST_TOOL (and the Python module) on by itself.
set -eu

packages="libassimp-dev libopenvdb-dev libboost-iostreams-dev libpng-dev libcli11-dev python3-vtk9
          python3-dev pybind11-dev python3-pybind11 python3-numpy python3-distributed python3-pytest"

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
