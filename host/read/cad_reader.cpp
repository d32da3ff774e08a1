/*
 * Turns a STEP or IGES file into one triangle mesh in mm and fills a CadPart with what is learnt
 * on the way. readCadInProcess drives it: the raw text is checked first, then OpenCASCADE builds
 * the shape, its solids are collected and measured exactly, and the chosen ones are tessellated,
 * tested for closedness and appended. The order matters: the unit decides the scale, the scale the
 * boxes in mm, the boxes the deflection, and the deflection the triangles. The CadPart is filled
 * step by step, so after a throw it holds whatever had been set by then.
 */
#include "read/cad_reader.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TColStd_SequenceOfAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <unordered_map>

#include "read/cad_file_checks.h"
#include "read/mesh_topology.h"

namespace velidor::host {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The report's short name and size in mm of a unit as STEP and IGES name it.
struct UnitName {
    const char* file;
    const char* shortName;
    double mm;
};
constexpr UnitName kUnits[] = {
    {"MILLIMETRE", "mm", 1.0}, {"MILLIMETER", "mm", 1.0}, {"MM", "mm", 1.0},     {"CENTIMETRE", "cm", 10.0},
    {"CENTIMETER", "cm", 10.0}, {"CM", "cm", 10.0},       {"METRE", "m", 1000.0}, {"METER", "m", 1000.0},
    {"M", "m", 1000.0},         {"INCH", "inch", 25.4},   {"IN", "inch", 25.4},   {"FOOT", "foot", 304.8},
    {"FT", "foot", 304.8},      {"MICROMETRE", "um", 1e-3}, {"MICRON", "um", 1e-3}, {"UM", "um", 1e-3},
    {"KILOMETRE", "km", 1e6},   {"KM", "km", 1e6},        {"MIL", "mil", 0.0254}, {"MILE", "mile", 1609344.0},
    {"MI", "mile", 1609344.0},  {"UIN", "microinch", 2.54e-5}};

// Records the unit a file names, whatever its case: "Inch" keeps fileUnit "Inch" and gives unit
// "inch" and unitScale 25.4. A fileUnit left empty tells readCadInProcess that the file named
// none, and a unitScale of zero makes it refuse the file.
void setUnit(CadPart& part, const std::string& fileUnit) {
    part.fileUnit = fileUnit;
    const std::string key = upper(fileUnit);
    for (const UnitName& u : kUnits)
        if (key == u.file) {
            part.unit = u.shortName;
            part.unitScale = u.mm;
            return;
        }
    part.unit = fileUnit;
    part.unitScale = 0.0;  // named, but not one this reader knows the size of
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Joins vertices by exact coordinates, within one solid: the faces of a
// tessellated solid meet at the points of their shared edges' polygons.
class Welder {
public:
    explicit Welder(PartMesh& mesh) : mesh_(mesh) {}
    // Returns the index of the vertex at p, adding it if no earlier point had these exact
    // coordinates. A new id is the vertex count before the insertion, so ids match positions in
    // the mesh only while nothing else adds or removes vertices.
    int add(const gp_Pnt& p) {
        // Adding 0.0 turns -0.0 into +0.0. The two compare equal but differ in their bits, which
        // Hash reads, so without this one point could get two ids and leave a crack between faces.
        const std::array<double, 3> key{p.X() + 0.0, p.Y() + 0.0, p.Z() + 0.0};
        auto [slot, inserted] = ids_.try_emplace(key, mesh_.vertexCount());
        if (inserted) mesh_.coords.insert(mesh_.coords.end(), key.begin(), key.end());
        return slot->second;
    }

private:
    struct Hash {
        std::size_t operator()(const std::array<double, 3>& k) const {
            std::uint64_t h = 1469598103934665603ull;
            for (const double v : k) {
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
                // Multiplication carries bits only upward, and coordinates such as 1.0 or 0.5 have
                // zeros in all their low bits. The shift brings the high bits down, so that the
                // low bits of the hash depend on them too.
                h ^= h >> 29;
            }
            return static_cast<std::size_t>(h);
        }
    };
    PartMesh& mesh_;
    std::unordered_map<std::array<double, 3>, int, Hash> ids_;
};

// Input: a tessellated solid. Output: its triangles, wound as its faces are oriented.
PartMesh trianglesOf(const TopoDS_Shape& solid, double scale) {
    PartMesh mesh;
    Welder welder(mesh);
    for (TopExp_Explorer faces(solid, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
        if (triangulation.IsNull()) continue;
        const gp_Trsf transform = location.Transformation();
        // Node numbers start at 1, so slot 0 stays unused. A node skipped because a coordinate is
        // not finite keeps -1, and the triangles that use it are dropped below.
        std::vector<int> ids(static_cast<std::size_t>(triangulation->NbNodes()) + 1, -1);
        for (int n = 1; n <= triangulation->NbNodes(); ++n) {
            gp_Pnt p = triangulation->Node(n).Transformed(transform);
            if (scale != 1.0) p.SetCoord(p.X() * scale, p.Y() * scale, p.Z() * scale);
            if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) continue;
            ids[static_cast<std::size_t>(n)] = welder.add(p);
        }
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
            int a = 0, b = 0, c = 0;
            triangulation->Triangle(t).Get(a, b, c);
            if (a < 1 || b < 1 || c < 1 || a > triangulation->NbNodes() || b > triangulation->NbNodes() ||
                c > triangulation->NbNodes())
                continue;
            int v[3] = {ids[static_cast<std::size_t>(a)], ids[static_cast<std::size_t>(b)],
                        ids[static_cast<std::size_t>(c)]};
            // Welding can give two corners one id, for instance where a surface shrinks to a
            // point. A triangle {4, 7, 7} has no area, and in inspectTopology it would add an edge
            // from 7 to itself and two uses of the edge 4-7.
            if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
            // The triangulation follows the surface's own direction, and a reversed face points
            // the other way. Swapping two corners turns its triangles to agree with the
            // neighbouring faces.
            if (reversed) std::swap(v[1], v[2]);
            mesh.triangles.insert(mesh.triangles.end(), v, v + 3);
        }
    }
    return mesh;
}

// The solids of a shape; closed shells and sewn faces outside any solid become
// solids too, the rest is counted.
std::vector<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape, double sewingTolerance, CadPart& part) {
    std::vector<TopoDS_Shape> solids;
    for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) solids.push_back(e.Current());
    std::vector<TopoDS_Shape> shells;
    // The third argument skips shells that lie inside a solid, which would otherwise be taken
    // twice; the search for faces outside shells works the same way.
    for (TopExp_Explorer e(shape, TopAbs_SHELL, TopAbs_SOLID); e.More(); e.Next()) shells.push_back(e.Current());
    std::vector<TopoDS_Shape> faces;
    for (TopExp_Explorer e(shape, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) faces.push_back(e.Current());
    if (!faces.empty()) {
        // IGES often carries a solid as loose trimmed faces.
        BRepBuilderAPI_Sewing sewing(sewingTolerance);
        for (const TopoDS_Shape& f : faces) sewing.Add(f);
        sewing.Perform();
        // Sewing may join only some of the faces. The shells it makes go through the same
        // closedness test as the file's own, and faces still outside a shell are counted as loose.
        const TopoDS_Shape sewn = sewing.SewedShape();
        for (TopExp_Explorer e(sewn, TopAbs_SHELL); e.More(); e.Next()) shells.push_back(e.Current());
        for (TopExp_Explorer e(sewn, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) ++part.looseFaces;
    }
    for (const TopoDS_Shape& s : shells) {
        if (!BRep_Tool::IsClosed(s)) {
            ++part.openShells;
            continue;
        }
        BRepBuilderAPI_MakeSolid make(TopoDS::Shell(s));
        if (make.IsDone()) solids.push_back(make.Solid());
        else ++part.openShells;
    }
    return solids;
}

// Integrates over the B-rep, not over triangles. A solid whose faces point inward gives a negative
// value, hence fabs. The result is in the cube of the shape's own unit; the caller scales it.
double exactVolume(const TopoDS_Shape& solid) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    return std::fabs(props.Mass());
}

// Neither triangles nor the shape's tolerances enter the box, so they do not widen it. A void box
// leaves the zeros that CadSolid starts with.
void exactBounds(const TopoDS_Shape& solid, double scale, CadSolid& s) {
    Bnd_Box box;
    BRepBndLib::AddOptimal(solid, box, Standard_False, Standard_False);
    if (box.IsVoid()) return;
    double lo[3], hi[3];
    box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    for (int k = 0; k < 3; ++k) {
        s.lo[k] = lo[k] * scale;
        s.hi[k] = hi[k] * scale;
    }
}

// Input: a solid. Output: its tessellation, closed, sewing its faces first
// when the file's own faces leave gaps. Throws InputError naming the solid.
PartMesh closedTessellation(const std::string& path, TopoDS_Shape solid, int index, int count, double deflection,
                            double scale, CadSolid& report) {
    // OpenCASCADE takes the angle in radians: 20 degrees is about 0.349. As for the linear limit,
    // 0.254 mm on a shape in inches becomes 0.01.
    const double angular = kAngularDeflectionDegrees * kPi / 180.0;
    // Deflections are in the shape's own unit, which scale turns into mm.
    BRepMesh_IncrementalMesh(solid, deflection / scale, Standard_False, angular, Standard_False);
    PartMesh mesh = trianglesOf(solid, scale);
    MeshTopology topology = inspectTopology(mesh);
    if (!topology.closed()) {
        // Gaps up to the size of the deflection are sewn, which is the error the triangles are
        // allowed anyway. The floor of 1e-7 keeps the tolerance from vanishing.
        BRepBuilderAPI_Sewing sewing(std::max(deflection / scale, 1e-7));
        sewing.Add(solid);
        sewing.Perform();
        TopoDS_Shape sewn = sewing.SewedShape();
        // The old triangles are removed so that the next call meshes the sewn faces anew, with
        // neighbours sharing the points of their newly joined edges.
        BRepTools::Clean(sewn);
        BRepMesh_IncrementalMesh(sewn, deflection / scale, Standard_False, angular, Standard_False);
        PartMesh again = trianglesOf(sewn, scale);
        const MeshTopology mended = inspectTopology(again);
        if (!mended.closed())
            throw InputError(path + ": solid " + std::to_string(index) + " of " + std::to_string(count) +
                             ": its tessellation stays open after sewing its faces (" +
                             std::to_string(mended.openEdges) + " edges with one triangle, " +
                             std::to_string(mended.overusedEdges) + " with more than two); the file is refused");
        mesh = std::move(again);
        topology = mended;
        report.sewn = true;
    }
    if (topology.signedVolume < 0.0) {
        // A closed mesh that is inside out has a negative volume. Reversing its triangles changes
        // only the sign, so the value is negated and not computed again.
        reverseWinding(mesh);
        topology.signedVolume = -topology.signedVolume;
    }
    report.meshVolume = topology.signedVolume;
    report.triangles = mesh.triangleCount();
    return mesh;
}

TopoDS_Shape readShape(const std::string& path, PartFormat format, CadPart& part) {
    if (format == PartFormat::Step) {
        part.format = "STEP";
        STEPControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
            throw InputError(path + ": not a readable STEP file: OpenCASCADE could not read its entities");
        TColStd_SequenceOfAsciiString lengths, angles, solidAngles;
        reader.FileUnits(lengths, angles, solidAngles);
        if (lengths.Length() > 0) setUnit(part, lengths.Value(1).ToCString());
        reader.TransferRoots();
        return reader.OneShape();
    }
    part.format = "IGES";
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
        throw InputError(path + ": not a readable IGES file: OpenCASCADE could not read its entities");
    const Handle(IGESData_IGESModel) model = reader.IGESModel();
    if (!model.IsNull()) {
        const IGESData_GlobalSection& global = model->GlobalSection();
        // Indexed by the IGES unit flag. Flag 3 means that the unit is given by name, so it has no
        // entry here. With flag 3 and no name, or a flag outside 1 to 11, setUnit is not called
        // and the file counts as naming no unit.
        static const char* kFlags[] = {nullptr, "INCH", "MM", nullptr, "FT", "MI", "M", "KM", "MIL", "UM", "CM", "UIN"};
        const int flag = global.UnitFlag();
        if (flag == 3 && !global.UnitName().IsNull()) setUnit(part, global.UnitName()->ToCString());
        else if (flag >= 1 && flag <= 11 && kFlags[flag] != nullptr) setUnit(part, kFlags[flag]);
    }
    reader.TransferRoots();
    return reader.OneShape();
}

}  // namespace

void silenceCadMessages() {
    const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
    messenger->ChangePrinters().Clear();
}

PartMesh readCadInProcess(const std::string& path, PartFormat format, const CadRequest& request, CadPart& part) {
    silenceCadMessages();
    {
        // The block frees the text before OpenCASCADE reads the file again, so that a large file
        // is not held in memory longer than the check needs.
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (format == PartFormat::Step) checkStepText(path, text);
        else checkIgesText(path, text);
    }
    const char* kind = format == PartFormat::Step ? "STEP" : "IGES";
    try {
        const TopoDS_Shape shape = readShape(path, format, part);
        // A file that names no unit is read in --unit's.
        double scale = 1.0;
        // With a named unit the scale stays 1.0, because OpenCASCADE converts lengths to mm during
        // the transfer; applying unitScale as well would make an inch part 25.4 times too large.
        if (part.fileUnit.empty()) {
            part.unit = request.unit;
            part.unitScale = request.unitScale;
            scale = request.unitScale;
        } else {
            if (part.unitScale == 0.0)
                throw InputError(path + ": the file's unit '" + part.fileUnit + "' is not one this reader knows");
            if (request.unitGiven && request.unit != part.unit)
                part.warnings.push_back(path + ": the file is in " + part.unit + " (" + part.fileUnit +
                                        "); --unit " + request.unit + " applies only to files that name no unit");
        }
        if (shape.IsNull()) throw InputError(path + ": the file holds no shape OpenCASCADE can read");

        Bnd_Box whole;
        BRepBndLib::Add(shape, whole, Standard_False);
        // The sewing tolerance follows the part's size, in the shape's own unit: a diagonal of 200
        // gives 0.0002, and 1e-7 is the least. A void box counts as a diagonal of 1.0.
        double diagonal = whole.IsVoid() ? 1.0 : std::sqrt(whole.SquareExtent());
        const std::vector<TopoDS_Shape> solids = solidsOf(shape, std::max(diagonal * 1e-6, 1e-7), part);
        if (part.openShells + part.looseFaces > 0)
            part.warnings.push_back(path + ": " + std::to_string(part.openShells) + " shell(s) and " +
                                    std::to_string(part.looseFaces) + " face(s) close no volume; left out");
        if (solids.empty()) throw InputError(path + ": the file holds no solid (no closed shell of faces)");
        const int count = static_cast<int>(solids.size());
        part.solids.resize(solids.size());
        for (std::size_t k = 0; k < solids.size(); ++k) {
            // A volume takes the scale three times: 2 cubic inches become 2 * 25.4^3 = 32774.128
            // mm^3. Every solid is measured, also those that --body leaves out, since the largest
            // is known only after all volumes are.
            part.solids[k].exactVolume = exactVolume(solids[k]) * scale * scale * scale;
            exactBounds(solids[k], scale, part.solids[k]);
        }
        if (request.body > count)
            throw InputError(path + ": --body " + std::to_string(request.body) + ": the file has " +
                             std::to_string(count) + (count == 1 ? " solid" : " solids"));
        part.body = request.body;
        // Ranks by exact volume, as nothing is tessellated yet; of equal volumes the first in the
        // list wins. The position counts from 0 and part.body from 1, because 0 means all solids.
        if (request.body == kLargestBody)
            part.body = 1 + static_cast<int>(std::max_element(part.solids.begin(), part.solids.end(),
                                                              [](const CadSolid& a, const CadSolid& b) {
                                                                  return a.exactVolume < b.exactVolume;
                                                              }) -
                                             part.solids.begin());
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        // The first analysed solid sets the box outright. Merging it with the initial zeros would
        // stretch a part lying from 100 to 110 down to 0 and distort the deflection derived from
        // the box.
        bool first = true;
        for (int k = 0; k < count; ++k) {
            CadSolid& s = part.solids[static_cast<std::size_t>(k)];
            s.analysed = part.body == 0 || part.body == k + 1;
            if (!s.analysed) continue;
            for (int a = 0; a < 3; ++a) {
                lo[a] = first ? s.lo[a] : std::min(lo[a], s.lo[a]);
                hi[a] = first ? s.hi[a] : std::max(hi[a], s.hi[a]);
            }
            first = false;
        }
        double deflection = request.linearDeflection ? request.linearDeflection(lo, hi) : 0.0;
        // Written as a negation so that NaN is caught too. The fallback is a thousandth of the
        // box's diagonal, at least 1e-6 mm: a box of 30 by 40 by 120 has the diagonal 130 and
        // gives 0.13.
        if (!(deflection > 0.0) || !std::isfinite(deflection)) {
            const double d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
            deflection = std::max(1e-3 * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-6);
        }
        part.linearDeflection = deflection;

        PartMesh mesh;
        for (int k = 0; k < count; ++k) {
            CadSolid& s = part.solids[static_cast<std::size_t>(k)];
            if (!s.analysed) continue;
            const PartMesh one = closedTessellation(path, solids[static_cast<std::size_t>(k)], k + 1, count,
                                                    deflection, scale, s);
            // Vertices are not joined across solids, since two solids touching along an edge would
            // then give it four triangles. If the first solid has 8 vertices, vertex 0 of the
            // second becomes 8.
            const int offset = mesh.vertexCount();
            mesh.coords.insert(mesh.coords.end(), one.coords.begin(), one.coords.end());
            for (const int v : one.triangles) mesh.triangles.push_back(v + offset);
        }
        if (mesh.triangles.empty()) throw InputError(path + ": the file's solids tessellate to no triangle");
        return mesh;
    } catch (const Standard_OutOfMemory&) {
        // Standard_OutOfMemory is itself a Standard_Failure, so its handler has to come first;
        // otherwise lack of memory would be reported as an unreadable file.
        throw std::bad_alloc();
    } catch (const Standard_Failure& e) {
        throw InputError(path + ": not a readable " + kind + " file: OpenCASCADE failed on it (" +
                         oneLine(e.GetMessageString()) + ")");
    }
}

}  // namespace velidor::host
