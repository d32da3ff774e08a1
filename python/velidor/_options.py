"""The options of analyse and Result.fill checked in Python's terms, then handed
to the host as the command line's words (every digit kept: repr of a float
reads back exactly)."""
import math
import numbers
import os

from ._core import OptionError

UNITS = ("mm", "cm", "m", "inch")
THICKNESS_METHODS = ("ray", "sphere")


def _real(name, value):
    """Input: a keyword's name and value. Output: it as a finite float. TypeError for a non-number
    (a bool or a string included), OptionError (a ValueError) for NaN or an infinity."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number):
        raise OptionError(f"{name} must be finite, got {value!r}")
    return number


def positive(name, value, unit="", most=None):
    number = _real(name, value)
    if number <= 0 or (most is not None and number > most):
        limit = f" up to {most:g}" if most is not None else ""
        raise OptionError(f"{name} must be a positive number{' of ' + unit if unit else ''}{limit}, got {value!r}")
    return number


def whole(name, value, lo, hi):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    if not lo <= int(value) <= hi:
        raise OptionError(f"{name} must be from {lo} to {hi}, got {int(value)}")
    return int(value)


def text(name, value):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if "\0" in value:
        raise OptionError(f"{name} holds a NUL character")
    return value


def choice(name, value, allowed):
    text(name, value)
    if value not in allowed:
        raise OptionError(f"{name} must be {_either(allowed)}, got {value!r}")
    return value


def _either(allowed):
    quoted = [repr(a) for a in allowed]
    return ", ".join(quoted[:-1]) + " or " + quoted[-1]


def pull_axis(value):
    """Input: 'x', 'y', 'z', 0, 1, 2 or a direction (x, y, z). Output: the command line's word for it."""
    if not isinstance(value, (str, bytes)) and hasattr(value, "__len__"):
        if len(value) != 3:
            raise OptionError(f"pull must be 'x', 'y', 'z' or a direction (x, y, z), got {len(value)} values")
        d = tuple(_real("pull", c) for c in value)
        if d == (0.0, 0.0, 0.0):
            raise OptionError("pull must be a direction of non-zero length, got (0, 0, 0)")
        return f"{d[0]!r},{d[1]!r},{d[2]!r}"
    if isinstance(value, numbers.Integral) and not isinstance(value, bool):
        if 0 <= int(value) <= 2:
            return "xyz"[int(value)]
        raise OptionError(f"pull must be 'x', 'y', 'z' (or 0, 1, 2) or a direction (x, y, z), got {int(value)}")
    if not isinstance(value, str):
        raise TypeError(f"pull must be 'x', 'y', 'z' or a direction (x, y, z), not {type(value).__name__}")
    if value not in ("x", "y", "z"):
        raise OptionError(f"pull must be 'x', 'y', 'z' (or 0, 1, 2) or a direction (x, y, z), got {value!r}")
    return value


def gate_points(gates):
    """Input: a sequence of (x, y, z) mm points (a numpy (k, 3) array too). Output: list of float triples."""
    if isinstance(gates, (str, bytes)) or not hasattr(gates, "__iter__"):
        raise TypeError(f"gates must be a sequence of (x, y, z) points in mm, not {type(gates).__name__}")
    points = []
    for k, gate in enumerate(gates):
        if isinstance(gate, (str, bytes)) or not hasattr(gate, "__len__"):
            raise TypeError(f"gates[{k}] must be an (x, y, z) point in mm, not {type(gate).__name__}")
        if len(gate) != 3:
            raise OptionError(f"gates[{k}] must be an (x, y, z) point in mm, got {len(gate)} values")
        points.append(tuple(_real(f"gates[{k}]", c) for c in gate))
    return points


def path_text(path):
    """Input: a str, bytes or os.PathLike. Output: the path as a str; a NUL in it is refused."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"path must be a str, bytes or os.PathLike, not {type(path).__name__}")
    name = os.fsdecode(path)
    if "\0" in name:
        raise OptionError("path holds a NUL character")
    return name


def fill_words(gates=None, pull=None, material=None, injection_time=None):
    """The fill's options as words; None leaves an option out."""
    words = []
    if gates is not None:
        for x, y, z in gate_points(gates):
            words += ["--gate", f"{x!r},{y!r},{z!r}"]
    if pull is not None:
        words += ["--pull", pull_axis(pull)]
    if material is not None:
        words += ["--material", text("material", material)]
    if injection_time is not None:
        words += ["--time", repr(positive("injection_time", injection_time, "seconds"))]
    return words


def analysis_words(*, voxel=None, budget=None, gates=None, pull="z", material="PP", injection_time=1.0, unit="mm",
                   inch=False, memory=None, threads=None, draft=None, knife=None, thickness=None,
                   cavity_pressure=None, rib_fraction=None, body=None, tolerance=None, material_file=None,
                   max_pressure=None, quiet=True):
    """Output: the command line's words for analyse's keywords, every value checked first."""
    words = fill_words(gates, pull, material, injection_time)
    if voxel is not None:
        words += ["--voxel", repr(positive("voxel", voxel, "mm"))]
    if budget is not None:
        words += ["--budget", repr(positive("budget", budget, "voxels"))]
    if memory is not None:
        words += ["--memory", repr(positive("memory", memory, "MB"))]
    if threads is not None:
        words += ["--threads", str(whole("threads", threads, 1, 256))]
    if draft is not None:
        degrees = _real("draft", draft)
        if not 0 <= degrees < 90:
            raise OptionError(f"draft must be from 0 to below 90 degrees, got {draft!r}")
        words += ["--draft", repr(degrees)]
    if knife is not None:
        words += ["--knife", repr(positive("knife", knife, "mm"))]
    if thickness is not None:
        words += ["--thickness", choice("thickness", thickness, THICKNESS_METHODS)]
    if cavity_pressure is not None:
        words += ["--cavity-pressure", repr(positive("cavity_pressure", cavity_pressure, "MPa"))]
    if rib_fraction is not None:
        words += ["--rib-fraction", repr(positive("rib_fraction", rib_fraction, "", most=2))]
    if body is not None:
        if isinstance(body, str):
            if body != "largest":
                raise OptionError(f"body must be a solid's number from 1 or 'largest', got {body!r}")
        else:
            body = whole("body", body, 1, 1 << 30)
        words += ["--body", str(body)]
    if material_file is not None:
        words += ["--material-file", path_text(material_file)]
    if max_pressure is not None:
        words += ["--max-pressure", repr(positive("max_pressure", max_pressure, "MPa"))]
    if tolerance is not None:
        words += ["--tolerance", repr(positive("tolerance", tolerance, "mm"))]
    if not isinstance(inch, bool) or not isinstance(quiet, bool):
        raise TypeError("inch and quiet must be True or False")
    unit = choice("unit", unit, UNITS)
    if inch and unit not in ("mm", "inch"):
        raise OptionError(f"inch=True contradicts unit={unit!r}")
    words += ["--unit", "inch" if inch else unit]
    if quiet:
        words.append("--quiet")
    return words
