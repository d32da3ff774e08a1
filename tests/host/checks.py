"""What the host's end-to-end scripts share: the program under test (the
script's first argument), a check that records a failure and goes on, so one
run reports every failure, and the script's exit."""
import sys

PROGRAM = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def finish():
    """Ends the script: status 1 when any check failed."""
    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)
