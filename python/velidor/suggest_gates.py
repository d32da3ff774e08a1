"""python3 -m velidor.suggest_gates PART --scheduler ADDRESS: velidor
suggest-gates with its candidates screened on a dask cluster; the same gates,
scores and JSON as the local run.

Exit status 0, 2 for a part, an option or a cluster that cannot be used, 130
when interrupted.
"""
import argparse
import json
import sys


def parse_args(argv):
    p = argparse.ArgumentParser(prog="python3 -m velidor.suggest_gates", description=__doc__.split("\n\n")[0])
    p.add_argument("part", metavar="PART", help="STL, OBJ, PLY or 3MF file (in mm unless --unit)")
    p.add_argument("--scheduler", required=True, metavar="ADDRESS", help="the dask scheduler whose workers screen")
    p.add_argument("--count", type=int, default=3, metavar="N", help="gates listed (default 3)")
    p.add_argument("--candidates", type=int, default=32, metavar="N", help="candidate points screened (default 32)")
    p.add_argument("--voxel", type=float, metavar="MM", help="voxel edge length (default: from --budget)")
    p.add_argument("--budget", type=float, metavar="N", help="grid voxels for the automatic voxel size")
    p.add_argument("--material", default="PP", metavar="NAME", help="resin (default PP)")
    p.add_argument("--pull", default="z", choices=["x", "y", "z"], help="pull axis (default z)")
    p.add_argument("--time", type=float, default=1.0, metavar="S", help="injection time in seconds (default 1)")
    p.add_argument("--unit", default="mm", choices=["mm", "cm", "m", "inch"], help="the part file's unit")
    p.add_argument("--inch", action="store_const", const="inch", dest="unit", help="the part file is in inches")
    p.add_argument("--json", metavar="FILE", help="write the suggestion as velidor suggest-gates --json does")
    return p.parse_args(argv)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    import velidor
    from .batch import _quiet_cluster_logs
    from .cluster import WorkerCheckError, check_workers

    try:
        result = velidor.analyse(args.part, voxel=args.voxel, budget=args.budget, material=args.material,
                                 pull=args.pull, injection_time=args.time, unit=args.unit)
        from distributed import Client

        _quiet_cluster_logs()
        with Client(args.scheduler, timeout=10) as client:
            check_workers(client, velidor.__version__)
            suggestion = result.suggest_gates(count=args.count, candidates=args.candidates, client=client)
    except (ValueError, TypeError, WorkerCheckError) as e:
        print(f"velidor.suggest_gates: {e}", file=sys.stderr)
        return 2
    except (OSError, TimeoutError) as e:
        print(f"velidor.suggest_gates: cannot reach the scheduler {args.scheduler}: {e}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("velidor.suggest_gates: interrupted", file=sys.stderr)
        return 130
    for k, gate in enumerate(suggestion["gates"], 1):
        x, y, z = gate["position"]
        print(f"{k}. gate at ({x:g}, {y:g}, {z:g}) mm, score {gate['score']:.1f}: {gate['reason']}")
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(suggestion, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
