"""Input: an install prefix. Output (stdout): the folder below it, relative, where this interpreter looks
for packages: Debian's python reads <prefix>/lib/python3.X/dist-packages under /usr/local and
lib/python3/dist-packages under /usr; another prefix (a virtual environment, ~/.local) its site-packages."""
import os
import site
import sys
import sysconfig


def site_folder(prefix):
    prefix = os.path.abspath(prefix)
    folders = list(site.getsitepackages()) + [site.getusersitepackages()]
    for folder in folders:
        relative = os.path.relpath(os.path.abspath(folder), prefix)
        if relative.startswith("lib") and not relative.startswith(".."):
            return relative
    scheme = "posix_prefix" if os.name == "posix" else "nt"
    path = sysconfig.get_path("platlib", scheme, vars={"base": prefix, "platbase": prefix})
    return os.path.relpath(path, prefix)


if __name__ == "__main__":
    print(site_folder(sys.argv[1]))
