"""The module installed as cmake --install puts it, run from where a user would: Debian's python3 must find it
under /usr/local without PYTHONPATH tricks beyond the staging root, with the library it links beside it."""
import os
import subprocess
import sys

import pytest


@pytest.mark.parametrize("prefix,site", [("/usr/local", f"lib/python3.{sys.version_info.minor}/dist-packages"),
                                         ("/opt/velidor", f"lib/python3.{sys.version_info.minor}/site-packages")])
def test_install_lands_in_the_interpreters_own_site_folder(tmp_path, prefix, site):
    staging = tmp_path / "root"
    done = subprocess.run(["cmake", "--install", os.environ["VELIDOR_BUILD_DIR"], "--prefix", prefix],
                          env=dict(os.environ, DESTDIR=str(staging)), capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    folder = staging / prefix.lstrip("/") / site
    assert (folder / "velidor" / "__init__.py").exists()
    if prefix == "/usr/local":
        import site as interpreter_site
        assert f"{prefix}/{site}" in interpreter_site.getsitepackages(), "Debian's python reads this folder"
    # Run from another folder, with only the installed copy on the path (no build tree).
    code = "import velidor, sys; r = velidor.analyse(None, budget=2e4); print(velidor.__file__, velidor.__version__)"
    run = subprocess.run([sys.executable, "-c", code], cwd=str(tmp_path), capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=str(folder)), timeout=120)
    assert run.returncode == 0, run.stderr
    path, version = run.stdout.split()
    assert path == str(folder / "velidor" / "__init__.py")
    import velidor
    assert version == velidor.__version__
