"""Injection-moulding checks of plastic parts on numpy arrays.

High level: ``velidor.analyse(path, ...)`` runs the whole analysis of a part
file as the command line does and returns a :class:`Result`, whose ``report``
is the command line's JSON report as a dict and whose attributes hold the
arrays. Low level: :class:`Inspectors`, :class:`Strip` and :func:`weld_lines`
run the library's analyses on arrays of your own. Batches of parts, gate sets
and materials run on a dask cluster: ``python3 -m velidor.batch --help``.
"""
from ._core import (InputError, Inspectors, OptionError, Result, Strip, material, material_file, material_names,
                    read_part,
                    weld_lines)
from . import _core

__all__ = ["InputError", "Inspectors", "OptionError", "Result", "Strip", "analyse", "material", "material_file",
           "material_names", "read_part", "weld_lines"]


def analyse(path, voxel=None, budget=None, gates=None, pull="z", material="PP", injection_time=1.0, *,
            inch=False, memory=None, threads=None, quiet=True, body=None, tolerance=None, material_file=None,
            max_pressure=None):
    """Analyses a part file as ``velidor analyse`` does.

    Inputs:
        path            STL, OBJ, PLY or 3MF file in mm, or STEP or IGES in its own unit
                        (None: the built-in sample housing)
        voxel           voxel edge length, mm (None: from the part's extent and budget)
        budget          grid voxels for the automatic voxel size (None: 16 million)
        gates           sequence of (x, y, z) gate positions, mm (None: the solver's own start)
        pull            pull axis, 'x', 'y' or 'z', or a direction (x, y, z): the part is turned so it is z
        material        resin name, one of material_names() (or material_file's name)
        injection_time  s
        inch            the file is in inches
        memory          refuse grids that need more, MB (None: 8192)
        threads         worker threads of the thickness measure (None: all cores, at most 8)
        quiet           no progress lines on stderr (warnings are always printed)
        body            STEP and IGES: analyse only solid N (from 1) or "largest" (None: all)
        tolerance       STEP and IGES: the tessellation's deflection, mm (None: a quarter voxel)
        material_file   a material file (JSON), used instead of material; fill(material=...) switches
                        between it (by its name) and the built-in grades
        max_pressure    the machine's injection pressure, MPa (None: 150): voxels needing more are short-shot risks
    Output: a Result. Raises InputError (a part that cannot be analysed) or
    OptionError (a value the command line would refuse) with the command
    line's one-line message. The GIL is released while the analysis runs.
    """
    return _core._analyse(path, voxel, budget, gates, pull, material, injection_time, inch, memory, threads, quiet,
                          body, tolerance, material_file, max_pressure)
