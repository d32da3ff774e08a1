"""A PEP 517 build backend for the velidor package: the project's own CMake
build of the module (from Debian's packages, offline), its package folder
zipped as a wheel. pip install . (or python3 -m pip wheel .) calls it.

VELIDOR_WHEEL_BUILD_DIR keeps the CMake build folder between builds."""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUMMARY = "Injection-moulding checks of plastic parts on numpy arrays, batches on dask"


def _version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read()).group(1)


def _tag():
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    return f"{python}-{python}-{re.sub(r'[^A-Za-z0-9]+', '_', sysconfig.get_platform())}"


def _dist_info():
    return f"velidor-{_version()}.dist-info"


def _metadata():
    return (f"Metadata-Version: 2.1\nName: velidor\nVersion: {_version()}\nSummary: {SUMMARY}\n"
            f"Requires-Python: >={sys.version_info.major}.{sys.version_info.minor}\nRequires-Dist: numpy\n"
            "Provides-Extra: batch\nRequires-Dist: distributed; extra == \"batch\"\n")


def get_requires_for_build_wheel(config_settings=None):
    return []  # CMake, a compiler, pybind11 and the host's libraries come from the system (.ci/host_tool.sh)


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = os.path.join(metadata_directory, _dist_info())
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "w", encoding="utf-8") as f:
        f.write(_metadata())
    return _dist_info()


def _build_package():
    """Output: the package folder of a CMake build of the module for this interpreter."""
    build = os.environ.get("VELIDOR_WHEEL_BUILD_DIR") or tempfile.mkdtemp(prefix="velidor-wheel-")
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    subprocess.check_call(["cmake", "-S", ROOT, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=Release",
                           "-DVELIDOR_BUILD_TESTS=OFF", "-DVELIDOR_BUILD_BENCHMARKS=OFF",
                           f"-DPython3_EXECUTABLE={sys.executable}"], stdout=sys.stderr)
    subprocess.check_call(["cmake", "--build", build, "--target", "velidor_python", "--parallel",
                           str(min(4, os.cpu_count() or 1))], stdout=sys.stderr)
    return os.path.join(build, "python", "velidor")


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    package = _build_package()
    name = f"velidor-{_version()}-{_tag()}.whl"
    info = _dist_info()
    records = []
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        def add(arcname, data, mode=0o644):
            entry = zipfile.ZipInfo(arcname, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
            records.append(_record_line(arcname, data))

        for file in sorted(os.listdir(package)):
            path = os.path.join(package, file)
            if file == "__pycache__" or os.path.isdir(path):
                continue
            # The library's soname link becomes the file itself: a wheel holds no links.
            with open(os.path.realpath(path), "rb") as f:
                add(f"velidor/{file}", f.read(), 0o755 if os.access(path, os.X_OK) else 0o644)
        add(f"{info}/METADATA", _metadata().encode())
        add(f"{info}/WHEEL", f"Wheel-Version: 1.0\nGenerator: velidor_build\nRoot-Is-Purelib: false\n"
                             f"Tag: {_tag()}\n".encode())
        wheel.writestr(f"{info}/RECORD", "\n".join(records + [f"{info}/RECORD,,"]) + "\n")
    return name
