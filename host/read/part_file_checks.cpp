/*
 * Decides from a file's name, first bytes and size which format it has, and refuses files whose
 * own figures cannot be true before a real reader allocates memory for them. checkPartFile picks
 * the format and hands STL, PLY and 3MF to a check of their own; each failure is an InputError
 * that begins with the path. STL and PLY are judged from the head and the file size alone, whereas
 * 3MF opens the archive again by its path. The head must therefore be the start of the same file
 * that path and fileBytes describe.
 */
#include "read/part_file_checks.h"

#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <vector>

#include "read/part_mesh.h"

namespace velidor::host {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives the extension in lower case without its dot: "x/Part.STL" gives "stl". A dot in a
// directory name does not count, so "a.b/part" gives an empty string.
std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

std::string megabytes(double bytes) {
    std::ostringstream out;
    out.precision(3);
    out << bytes / (1024.0 * 1024.0) << " MB";
    return out.str();
}

PartFormat checkStl(const std::string& path, const std::string& head, std::uint64_t fileBytes) {
    const bool saysSolid = lower(head.substr(0, 5)) == "solid";
    if (fileBytes >= 84) {
        std::uint32_t count = 0;
        // The triangle count is stored with its lowest byte first, so the loop starts at the
        // highest, byte 83. This needs a head of at least 84 bytes whenever the file is that long.
        for (int k = 3; k >= 0; --k) count = count << 8 | static_cast<unsigned char>(head[80 + k]);
        // An 80-byte header, a 4-byte count and 50 bytes for each triangle: 12 triangles make 684
        // bytes. The 64-bit factor keeps a large count from overflowing. An exact match is tested
        // before the word "solid", because a binary header may begin with that word too.
        const std::uint64_t expected = 84 + 50ull * count;
        if (expected == fileBytes) return PartFormat::Stl;
        // Text after "solid" is the ASCII form, whatever the case of its keywords.
        if (saysSolid) return PartFormat::AsciiStl;
        // With 12 triangles declared and 634 bytes present, the message says that the file ends at
        // triangle 11 of 12.
        if (expected > fileBytes)
            throw InputError(path + ": not a readable mesh file: the binary STL ends at triangle " +
                             std::to_string((fileBytes - 84) / 50) + " of " + std::to_string(count));
        return PartFormat::Stl;  // padding after the last triangle
    }
    if (saysSolid) return PartFormat::AsciiStl;
    throw InputError(path + ": not a readable mesh file: the binary STL ends inside its 84-byte header (" +
                     std::to_string(fileBytes) + " bytes)");
}

// Smallest bytes one value of a PLY property type takes.
int plyTypeBytes(const std::string& type) {
    static const std::pair<const char*, int> types[] = {
        {"char", 1},  {"uchar", 1},  {"int8", 1},   {"uint8", 1},   {"short", 2},  {"ushort", 2},
        {"int16", 2}, {"uint16", 2}, {"int", 4},    {"uint", 4},    {"int32", 4},  {"uint32", 4},
        {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
    for (const auto& [name, bytes] : types)
        if (type == name) return bytes;
    // An unknown type adds nothing to its element's size. If no property of an element has a known
    // type, checkPly refuses the element unless its count is zero.
    return 0;
}

void checkPly(const std::string& path, const std::string& head, std::uint64_t fileBytes) {
    std::size_t end = std::string::npos;
    for (const char* marker : {"\nend_header\n", "\nend_header\r\n", "\rend_header\r"}) {
        const std::size_t at = head.find(marker);
        // The earliest marker wins. npos is the largest value of its type, so min also works for
        // the first one found. The marker's own length is added, which leaves end at the first
        // byte of data.
        if (at != std::string::npos) end = std::min(end, at + std::char_traits<char>::length(marker));
    }
    if (end == std::string::npos)
        throw InputError(path + ": not a readable mesh file: the PLY header has no end_header within its first " +
                         std::to_string(kPartFileHeadBytes / 1024) + " KB");
    const std::uint64_t body = fileBytes - end;
    std::istringstream lines(head.substr(0, end));
    std::string line;
    bool ascii = false;
    struct Element {
        std::string name;
        std::uint64_t count;
        std::uint64_t minBytes;  // smallest bytes one element takes
    };
    std::vector<Element> elements;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "format") {
            std::string kind;
            words >> kind;
            // Property lines further down are sized by this flag, so it takes effect only for
            // those that follow the format line.
            ascii = kind == "ascii";
        } else if (keyword == "element") {
            std::string name, count;
            words >> name >> count;
            // Nineteen digits stay below 2^64, so the stoull call below cannot overflow, and the
            // digit test rules out signs and other text.
            if (count.empty() || count.size() > 19 ||
                count.find_first_not_of("0123456789") != std::string::npos)
                throw InputError(path + ": not a readable mesh file: the PLY element '" + name + "' has the count '" +
                                 count + "'");
            elements.push_back({name, std::stoull(count), 0});
        } else if (keyword == "property" && !elements.empty()) {
            std::string type;
            words >> type;
            // ASCII: at least one digit and a separator. Binary: the type's size,
            // or a list's count alone (a list may be empty).
            elements.back().minBytes += ascii ? 2 : static_cast<std::uint64_t>(plyTypeBytes(type == "list" ? [&] {
                std::string countType;
                words >> countType;
                return countType;
            }() : type));
        }
    }
    if (elements.empty()) throw InputError(path + ": the file holds no triangles: the PLY header declares no elements");
    for (const Element& e : elements) {
        if (e.count == 0) continue;
        if (e.minBytes == 0)
            throw InputError(path + ": not a readable mesh file: the PLY element '" + e.name +
                             "' has no readable properties");
        // Dividing avoids the overflow that count times minBytes could cause. A binary vertex of
        // three floats takes 12 bytes, so 1200 bytes of data allow at most 100. Each element is
        // held against the whole body, not against what the others leave.
        if (e.count > body / e.minBytes)
            throw InputError(path + ": not a readable mesh file: the PLY header declares " + std::to_string(e.count) +
                             " '" + e.name + "' elements, more than its " + std::to_string(body) +
                             " bytes of data can hold");
    }
}

// Lets unique_ptr close the archive on every way out of checkThreeMf, including the throws.
// unique_ptr does not call it for a null handle.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

// Reads at most `limit` bytes of the entry the archive is positioned at.
std::string readEntry(unzFile zip, std::size_t limit) {
    std::string text;
    // An entry that cannot be opened gives an empty string, which checkThreeMf reports as missing
    // relationships.
    if (unzOpenCurrentFile(zip) != UNZ_OK) return text;
    char buffer[4096];
    int got = 0;
    while (text.size() < limit && (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    unzCloseCurrentFile(zip);
    return text;
}

void checkThreeMf(const std::string& path, std::uint64_t memoryBytes) {
    // A deflate stream inflates at most about 1030 times; XML meshes a few ten
    // times. Far above that the sizes are forged or the entry is a bomb.
    constexpr double kMostInflation = 200.0;
    const std::unique_ptr<void, ZipCloser> zip(unzOpen64(path.c_str()));
    if (!zip) throw InputError(path + ": not a readable mesh file: a 3MF file is a zip archive, this one is not");
    std::vector<std::string> names;
    std::string relationships;
    double inflated = 0.0;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw InputError(path + ": not a readable mesh file: the 3MF archive's directory is damaged");
        // These are the sizes the archive's directory declares, so the limits apply before this
        // entry is inflated. The sum is a double, which cannot wrap round as an integer would with
        // huge declared sizes.
        inflated += static_cast<double>(info.uncompressed_size);
        // Counting at least 1024 packed bytes spares small entries, which may compress very well:
        // up to 204800 inflated bytes pass at any ratio. An entry packed to 10240 bytes may
        // declare up to 2048000.
        const double packed = std::max<double>(static_cast<double>(info.compressed_size), 1024.0);
        if (static_cast<double>(info.uncompressed_size) > kMostInflation * packed)
            throw InputError(path + ": not a readable mesh file: the 3MF entry '" + name + "' inflates from " +
                             std::to_string(info.compressed_size) + " to " + std::to_string(info.uncompressed_size) +
                             " bytes (a zip bomb?)");
        if (inflated > static_cast<double>(memoryBytes))
            throw InputError(path + ": the 3MF archive inflates to more than the memory budget of " +
                             megabytes(static_cast<double>(memoryBytes)) + " (--memory)");
        names.emplace_back(name);
        // Read inside the loop because readEntry takes the entry the archive is positioned at, and
        // the next step moves on.
        if (lower(name) == "_rels/.rels") relationships = readEntry(zip.get(), kPartFileHeadBytes);
    }
    if (relationships.empty())
        throw InputError(path + ": not a readable mesh file: the 3MF archive has no _rels/.rels relationships");
    bool anyModel = false;
    // Each Target="..." attribute of the relationships.
    for (std::size_t at = relationships.find("Target"); at != std::string::npos;
         at = relationships.find("Target", at + 1)) {
        std::size_t open = relationships.find_first_not_of(" \t\r\n", at + 6);
        // Skips longer names that merely begin with the word, such as TargetMode, where the next
        // character is not an equals sign.
        if (open == std::string::npos || relationships[open] != '=') continue;
        open = relationships.find_first_not_of(" \t\r\n", open + 1);
        if (open == std::string::npos || relationships[open] != '"') continue;
        const std::size_t close = relationships.find('"', open + 1);
        if (close == std::string::npos) break;
        std::string model = relationships.substr(open + 1, close - open - 1);
        if (lower(extensionOf(model)) != "model") continue;
        anyModel = true;
        // Targets are written from the archive's root while entry names have no leading slash:
        // "/3D/part.model" is looked up as "3D/part.model".
        if (!model.empty() && model[0] == '/') model.erase(0, 1);
        if (std::find(names.begin(), names.end(), model) == names.end())
            throw InputError(path + ": not a readable mesh file: the 3MF names the model '/" + model +
                             "', which is not in the archive");
    }
    if (!anyModel) throw InputError(path + ": not a readable mesh file: the 3MF names no model");
}

}  // namespace

PartFormat checkPartFile(const std::string& path, const std::string& head, std::uint64_t fileBytes,
                         std::uint64_t memoryBytes) {
    const std::string extension = extensionOf(path);
    // Searching backwards from position 0 tests only the very start of the head; a UTF-8 byte
    // order mark may come first. This signature outranks the extension, so a file named part.stl
    // that begins with it is taken as STEP.
    const bool saysStep = head.rfind("ISO-10303-21", 0) == 0 || head.rfind("\xEF\xBB\xBFISO-10303-21", 0) == 0;
    if (extension == "step" || extension == "stp" || saysStep) {
        if (!saysStep) throw InputError(path + ": not a readable STEP file: it does not begin with ISO-10303-21;");
        return PartFormat::Step;
    }
    if (extension == "iges" || extension == "igs") {
        // The first line of the start section carries its letter in column 73.
        const std::size_t end = std::min(head.find('\n'), head.size());
        if (end < 73 || head[72] != 'S')
            throw InputError(path + ": not a readable IGES file: its first line has no S in column 73");
        return PartFormat::Iges;
    }
    if (extension == "stl") return checkStl(path, head, fileBytes);
    if (extension == "obj") return PartFormat::Obj;
    if (extension == "ply") {
        if (head.rfind("ply", 0) != 0) throw InputError(path + ": not a readable mesh file: no 'ply' at its start");
        checkPly(path, head, fileBytes);
        return PartFormat::Ply;
    }
    if (extension == "3mf") {
        checkThreeMf(path, memoryBytes);
        return PartFormat::ThreeMf;
    }
    throw InputError(path + ": not a part file velidor reads (" +
                     (extension.empty() ? std::string("no extension") : "." + extension) +
                     "); it reads .stl, .obj, .ply, .3mf, .step, .stp, .iges and .igs");
}

}  // namespace velidor::host
