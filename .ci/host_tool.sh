#!/bin/sh
# Installs the Debian packages the part-file host (tools/velidor) and its
# tests need, when any is missing: the mesh reader, libpng, zlib and libdeflate for the compressed VTK files,
# cairo and the DejaVu fonts for the maps' text, the option parser, the zip
# directory reader (and pkgconf to find it), VTK's Python readers for the file
# read-back tests, pybind11, numpy, dask.distributed and pytest for the Python
# module and its batch runs, the viewer's HTTP server and JSON library, node and
# npm to bundle its page, chromium for its browser tests, and OpenCASCADE's
# data exchange and modelling toolkits for STEP and IGES files. Run before
# configuring; afterwards CMake turns VELIDOR_BUILD_HOST_TOOL (and the Python
# module) on by itself.
set -eu

packages="libassimp-dev libpng-dev zlib1g-dev libdeflate-dev libcairo2-dev fonts-dejavu-core
          libcli11-dev libminizip-dev pkgconf python3-vtk9 python3-dev pybind11-dev python3-pybind11 python3-numpy
          python3-distributed python3-pytest libcpp-httplib-dev nlohmann-json3-dev nodejs chromium
          libocct-data-exchange-dev libocct-modeling-algorithms-dev libocct-modeling-data-dev libocct-foundation-dev"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

# Some node builds bring npm along; Debian's comes as a package of its own.
if ! command -v npm >/dev/null 2>&1; then missing="$missing npm"; fi

if [ -z "$missing" ]; then
    echo "host tool packages: all present"
    exit 0
fi

echo "host tool packages: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
