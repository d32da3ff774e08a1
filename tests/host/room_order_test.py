"""The host's rooms include only rooms earlier in the data's flow (run/ any),
every host file stands in a room, and the faces include only rooms' interface
headers."""
import os
import re
import sys

ROOMS = ["base", "read", "grid", "thickness", "inspect", "fill", "estimates", "report", "run"]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INCLUDE = re.compile(r'^#include "([a-z_]+)/([a-z_]+)\.h"', re.M)
faults = []

host = os.path.join(ROOT, "host")
for entry in os.listdir(host):
    path = os.path.join(host, entry)
    if os.path.isfile(path) and entry != "CMakeLists.txt":
        faults.append("host/%s stands outside a room" % entry)
    elif os.path.isdir(path) and entry not in ROOMS:
        faults.append("host/%s is not a room" % entry)

for room in ROOMS:
    folder = os.path.join(host, room)
    if not os.path.isfile(os.path.join(folder, room + ".h")):
        faults.append("host/%s has no interface header %s.h" % (room, room))
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for included, _ in INCLUDE.findall(f.read()):
                if included in ROOMS and room != "run" and ROOMS.index(included) > ROOMS.index(room):
                    faults.append("host/%s/%s includes the later room %s/" % (room, name, included))

for face in ["tools/velidor", "viewer/server", "python/src"]:
    for dirpath, _, names in os.walk(os.path.join(ROOT, face)):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                for included, header in INCLUDE.findall(f.read()):
                    if included in ROOMS and header != included:
                        faults.append("%s/%s includes %s/%s.h, not the room's interface header" %
                                      (os.path.relpath(dirpath, ROOT), name, included, header))

for fault in faults:
    print("room order: " + fault)
print("%d passed, %d failed" % (0 if faults else 1, 1 if faults else 0))
sys.exit(1 if faults else 0)
