"""Hostile and careless inputs through the command line: each ends with exit
status 2 and one line naming the file and the cause, within the time and
memory this harness grants, and leaves nothing in the output folder."""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402

# A sanitizer build reserves terabytes of address space, so only time bounds it.
SANITIZED = "--sanitized" in sys.argv[2:]
SECONDS = 20
MEMORY = 3 << 30


def bounded():
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))


def run(*args):
    try:
        result = subprocess.run([PROGRAM, "analyse", *args], capture_output=True, text=True, timeout=SECONDS,
                                preexec_fn=bounded, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, "", "timed out"
    return result.returncode, result.stdout, result.stderr


CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                 'relationships+xml"/><Default Extension="model" ContentType="application/vnd.ms-package.3dmanufac'
                 'turing-3dmodel+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Target="/3D/3dmodel.model" Id="rel0" Type="http://schemas.microsoft.com/3dmanu'
        'facturing/2013/01/3dmodel"/></Relationships>')


def model_xml(triangles):
    points = sorted({p for t in triangles for p in t})
    index = {p: i for i, p in enumerate(points)}
    vertices = "".join('<vertex x="%g" y="%g" z="%g"/>' % p for p in points)
    faces = "".join('<triangle v1="%d" v2="%d" v3="%d"/>' % tuple(index[p] for p in t) for t in triangles)
    return ('<?xml version="1.0" encoding="UTF-8"?><model unit="millimeter" xml:lang="en-US" xmlns="http://schemas.'
            'microsoft.com/3dmanufacturing/core/2015/02"><resources><object id="1" type="model"><mesh><vertices>' +
            vertices + '</vertices><triangles>' + faces + '</triangles></mesh></object></resources><build><item '
            'objectid="1"/></build></model>')


def write_3mf(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def write_zip_bomb(path, inflated_bytes):
    """One deflated entry of zeros, its sizes true, streamed so this harness
    never holds the inflated bytes."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = bytes(1 << 20)
    data, crc = bytearray(), 0
    for _ in range(inflated_bytes >> 20):
        data += packer.compress(chunk)
        crc = zlib.crc32(chunk, crc)
    data += packer.flush()
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", RELS)
    # The model entry is appended by hand: zipfile would inflate nothing, but
    # it would compress the zeros in memory.
    with open(path, "rb") as f:
        archive = f.read()
    end = archive.rfind(b"PK\x05\x06")
    (_, _, _, _, count, size, offset, _) = struct.unpack("<IHHHHIIH", archive[end:end + 22])
    name = b"3D/3dmodel.model"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(data), inflated_bytes, len(name), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(data), inflated_bytes,
                          len(name), 0, 0, 0, 0, 0, offset)
    body = archive[:offset] + local + name + bytes(data)
    directory = archive[offset:offset + size] + central + name
    tail = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count + 1, count + 1, len(directory), len(body), 0)
    with open(path, "wb") as f:
        f.write(body + directory + tail)


with tempfile.TemporaryDirectory() as tmp:
    def path(name):
        return os.path.join(tmp, name)

    box = fixtures.box((0, 0, 0), (10, 6, 4))
    fixtures.write_stl(path("box.stl"), box)
    with open(path("ply_without_elements.ply"), "w") as f:
        f.write("ply\nformat ascii 1.0\n")
    with open(path("ply_without_end_header.ply"), "w") as f:
        f.write("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                "0 0 0\n1 0 0\n0 1 0\n")
    with open(path("ply_header_only.ply"), "w") as f:
        f.write("ply\nformat ascii 1.0\nend_header\n")
    with open(path("ply_count_beyond_int.ply"), "w") as f:
        f.write("ply\nformat binary_little_endian 1.0\nelement vertex 4294967296\nproperty float x\n"
                "property float y\nproperty float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                "end_header\n" + "\0" * 40)
    with open(path("ply_list_of_two_billion.ply"), "wb") as f:
        f.write(b"ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                b"property float z\nelement face 1\nproperty list int int vertex_indices\nend_header\n" +
                struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<i", 2000000000) + bytes(64))
    write_3mf(path("3mf_missing_model.3mf"), [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS)])
    write_zip_bomb(path("3mf_zip_bomb.3mf"), 512 << 20)
    # Real XML that inflates only a few ten times, beyond a small --memory.
    write_3mf(path("3mf_inflating_beyond_memory.3mf"),
              [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS), ("3D/3dmodel.model", model_xml(box)),
               ("Metadata/padding.xml", "".join("<v x='%d' y='%d'/>" % (i, i * 7919 % 104729) for i in range(800000)))])
    write_3mf(path("box.3mf"), [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
                                ("3D/3dmodel.model", model_xml(box))])
    with open(path("binary_stl_cut_short.stl"), "wb") as f:
        with open(path("box.stl"), "rb") as whole:
            f.write(whole.read()[:84 + 50 * 5 + 20])
    with open(path("bracket.step"), "w") as f:
        f.write("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\nENDSEC;\n"
                "END-ISO-10303-21;\n")
    with open(path("upper_case_ascii.stl"), "w") as f:
        f.write("SOLID BOX\n")
        for tri in box:
            f.write("  FACET NORMAL 0.0E+00 0.0E+00 0.0E+00\n    OUTER LOOP\n")
            for p in tri:
                f.write("      VERTEX %.6E %.6E %.6E\n" % p)
            f.write("    ENDLOOP\n  ENDFACET\n")
        f.write("ENDSOLID BOX\n")
    os.mkfifo(path("fifo.stl"))
    os.mkdir(path("a_folder.stl"))
    os.mkdir(path("report_folder"))
    inputs = sorted(os.listdir(tmp))

    out = path("out")
    refusals = [
        ([path("ply_without_elements.ply")], "no end_header"),
        ([path("ply_header_only.ply")], "declares no elements"),
        ([path("ply_without_end_header.ply")], "no end_header"),
        ([path("ply_count_beyond_int.ply")], "declares 4294967296 'vertex' elements"),
        ([path("ply_list_of_two_billion.ply"), "--memory", "256"], "needs more than the memory budget of 256 MB"),
        ([path("3mf_missing_model.3mf")], "names the model '/3D/3dmodel.model', which is not in the archive"),
        ([path("3mf_zip_bomb.3mf")], "(a zip bomb?)"),
        ([path("3mf_inflating_beyond_memory.3mf"), "--memory", "16"], "inflates to more than the memory budget"),
        ([path("fifo.stl")], "not a part file: it is a pipe (FIFO)"),
        (["/dev/zero"], "/dev/zero: not a part file: it is a character device"),
        ([path("a_folder.stl")], "not a part file: it is a directory"),
        ([path("binary_stl_cut_short.stl")], "the binary STL ends at triangle 5 of 12"),
        ([path("bracket.step")], "not a readable STEP file: its DATA section defines no entity"),
        ([path("box.stl"), "--voxel", "20"], "the voxel of 20 mm is larger than the part (10 x 6 x 4 mm)"),
        ([path("box.stl"), "--voxel", "0x10"], "--voxel needs a number, got '0x10'"),
        ([path("box.stl"), "--material", "XYZ"], "unknown material 'XYZ'"),
        ([path("box.stl"), "--json", path("report_folder")], "it is a folder"),
    ]
    for args, cause in refusals:
        # The message names the part file, or the option or place at fault.
        named = args[2 if args[1:] and args[1] == "--json" else 0]
        status, stdout, stderr = run(*args, "--quiet", "--out", out)
        lines = stderr.splitlines()
        check(status == 2, "%s: status %s, wanted 2 (%s)" % (args, status, stderr.strip()))
        check(len(lines) in (1, 2) and (len(lines) == 1 or lines[1] == "see velidor --help"),
              "%s: %d lines on stderr: %r" % (args, len(lines), stderr))
        first = lines[0] if lines else ""
        check(first.startswith("velidor: ") and cause in first, "%s: %r lacks %r" % (args, first, cause))
        if "--material" not in args and "0x10" not in args:
            check(first.startswith("velidor: " + named + ": "), "%s: %r does not name %s" % (args, first, named))
        check(stdout == "", "%s: printed a report" % args)
        check(not os.path.exists(out), "%s: left %s behind" % (args, out))
    check(sorted(os.listdir(tmp)) == inputs, "refused runs left files: %s" % sorted(set(os.listdir(tmp)) - set(inputs)))

    # Files as CAD writes them read as the same box.
    for name in ("upper_case_ascii.stl", "box.3mf"):
        status, stdout, stderr = run(path(name), "--quiet", "--voxel", "0.5")
        check(status == 0 and "12 triangles, 8 vertices, closed, volume 240 mm^3" in stdout,
              "%s: status %s: %s %s" % (name, status, stderr.strip(), stdout[:300]))

    # A report inside a new output folder.
    status, stdout, stderr = run(path("box.stl"), "--quiet", "--voxel", "0.5", "--out", path("new/maps"), "--json",
                                 path("new/maps/report.json"))
    check(status == 0 and os.path.isfile(path("new/maps/report.json")), "report in --out: %s %s" % (status, stderr))

    # Links planted at the output names are replaced, their targets untouched.
    os.mkdir(out)
    victim = path("victim.txt")
    with open(victim, "w") as f:
        f.write("keep")
    for name in ("part.vti", "part.vtp"):
        os.symlink(victim, os.path.join(out, name))
    os.symlink(victim, path("report.json"))
    status, stdout, stderr = run(path("box.stl"), "--quiet", "--voxel", "0.5", "--out", out, "--json",
                                 path("report.json"))
    check(status == 0, "planted links: status %s: %s" % (status, stderr.strip()))
    check(open(victim).read() == "keep", "planted links: the link's target was written")
    for place in (os.path.join(out, "part.vti"), os.path.join(out, "part.vtp"), path("report.json")):
        check(os.path.isfile(place) and not os.path.islink(place), "planted links: %s is not a file of its own" % place)
    check(not [n for n in os.listdir(out) if n.startswith(".")], "temporary files left: %s" % os.listdir(out))

finish()
