"""Injection-moulding checks of plastic parts on numpy arrays.

High level: ``velidor.analyse(path)`` or ``velidor.analyse(mesh=(vertices,
faces))`` runs the whole analysis as the command line does and returns a
:class:`Result`: ``report`` is the command line's JSON report as a dict, the
attributes hold the arrays, ``grid`` places them in mm. Low level:
:class:`Inspectors`, :class:`Strip` and :func:`weld_lines` run the library's
analyses on arrays of your own. Batches of parts, gate sets and materials run
on a dask cluster: ``python3 -m velidor.batch --help``.
"""
try:
    import numpy as _numpy  # noqa: F401  (the extension's arrays are numpy's)
except ImportError as _missing:
    raise ImportError("velidor needs numpy: install it (Debian: apt-get install python3-numpy)") from _missing

from . import _core, _options
from ._core import (InputError, Inspectors, OptionError, Strip, material, material_file, material_names, read_part,
                    weld_lines)
from .result import Grid, Result, Summary

__version__ = _core.__version__

__all__ = ["Grid", "InputError", "Inspectors", "OptionError", "Result", "Strip", "Summary", "analyse", "material",
           "material_file", "material_names", "read_part", "weld_lines", "__version__"]


def analyse(path=None, *, mesh=None, name=None, voxel=None, budget=None, gates=None, pull="z", material="PP",
            injection_time=1.0, unit="mm", inch=False, memory=None, threads=None, draft=None, knife=None,
            thickness=None, cavity_pressure=None, rib_fraction=None, body=None, tolerance=None, material_file=None,
            max_pressure=None, quiet=True):
    """Analyses a part as ``velidor analyse`` does.

    Inputs (every one but path keyword-only):
        path            STL, OBJ, PLY or 3MF file, or STEP or IGES in its own unit (None and no mesh: the
                        built-in sample housing)
        mesh            instead of a file, (vertices (n, 3) mm, faces (m, 3) vertex ids), shared vertices
                        joined for a closed surface
        name            the part's name in the report and in messages (default: the path, or "mesh")
        voxel           voxel edge length, mm (None: from the part's extent and budget)
        budget          grid voxels for the automatic voxel size (None: 16 million)
        gates           sequence of (x, y, z) gate positions, mm (None: the solver's own start)
        pull            pull axis, 'x', 'y', 'z' or 0..2, or a direction (x, y, z): the part is turned so it
                        becomes z, positions stay in the file's frame
        material        resin name, one of material_names() (or material_file's name)
        injection_time  s
        unit            the file's (or mesh's) unit: 'mm', 'cm', 'm' or 'inch'; inch=True is unit='inch'
        memory          refuse grids that need more, MB (None: nine tenths of the machine's memory)
        threads         worker threads of every step (None: all cores, at most 8; 1: this thread only)
        draft, knife, thickness, cavity_pressure, rib_fraction   as --draft, --knife, --thickness,
                        --cavity-pressure and --rib-fraction
        body            STEP and IGES: analyse only solid N (from 1) or "largest" (None: all)
        tolerance       STEP and IGES: the tessellation's deflection, mm (None: a quarter voxel)
        material_file   a material file (JSON), used instead of material; fill(material=...) switches
                        between it (by its name) and the built-in grades
        max_pressure    the machine's injection pressure, MPa (None: 150): voxels needing more are short-shot risks
        quiet           no progress lines on stderr (warnings are always printed)
    Output: a Result. Raises TypeError for a value of the wrong type, OptionError (a ValueError) for a
    value out of range, InputError (a ValueError) for a part that cannot be analysed, with the command
    line's one-line message, MemoryError when the part's arrays cannot be allocated. The GIL is released
    while the analysis runs; Ctrl-C stops it at the next step.
    """
    words = _options.analysis_words(voxel=voxel, budget=budget, gates=gates, pull=pull, material=material,
                                    injection_time=injection_time, unit=unit, inch=inch, memory=memory,
                                    threads=threads, draft=draft, knife=knife, thickness=thickness,
                                    cavity_pressure=cavity_pressure, rib_fraction=rib_fraction, body=body,
                                    tolerance=tolerance, material_file=material_file, max_pressure=max_pressure,
                                    quiet=quiet)
    if mesh is not None:
        if path is not None:
            raise TypeError("analyse takes a path or mesh=, not both")
        if not isinstance(mesh, (tuple, list)) or len(mesh) != 2:
            raise TypeError("mesh must be a (vertices, faces) pair")
        source = _options.text("name", "mesh" if name is None else name)
        return Result(_core._analyse(None, mesh[0], mesh[1], words, source))
    if path is None and name is not None:
        raise TypeError("name= names a path or a mesh; the built-in sample has its own")
    source = "" if name is None else _options.text("name", name)
    return Result(_core._analyse(None if path is None else _options.path_text(path), None, None, words, source))
