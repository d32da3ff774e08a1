/*
 * Reads a material from JSON text and refuses it with an error naming the origin and, for a bad
 * field, that field. The text is read under a size limit, parsed without exceptions, checked for
 * unknown keys, then taken field by field through two tables of keys, units and zero rules.
 * Relations between fields are tested last, once each number has passed on its own. The same
 * tables produce the published field list, so the list and the checks stay in step.
 */
#include "fill/material_file.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "base/input_error.h"
#include "fill/materials.h"

namespace velidor::host {

namespace {

using nlohmann::json;

// Each checked number: its key, unit, and whether 0 is allowed.
struct NumberField {
    const char* key;
    const char* unit;
    bool zeroAllowed;
};

// parseMaterialFile picks these entries by index, so a reordered or inserted row would put a value
// into the wrong member of Resin. Temperatures are in degrees C and may be 0, but not negative.
const NumberField kTop[] = {
    {"meltTemperature", "degrees C", true},
    {"mouldTemperature", "degrees C", true},
    {"ejectionTemperature", "degrees C", true},
    {"meltDensity", "kg/m^3", false},
    {"solidDensity", "kg/m^3", false},
    {"conductivity", "W/(m K)", false},
    {"specificHeat", "J/(kg K)", false},
};
// Also read by index in parseMaterialFile. The table only demands that n is above 0; its upper
// limit of 1 is tested after all fields are read.
const NumberField kCross[] = {
    {"n", "-, 0 to 1", false},
    {"tauStar", "Pa", false},
    {"D1", "Pa s", false},
    {"D2", "K", false},
    {"A1", "-", true},
    {"A2", "K", false},
};

// Since this does not return, callers can use an iterator right after the check that refuses a
// missing field.
[[noreturn]] void refuse(const std::string& origin, const std::string& field, const std::string& reason) {
    throw InputError(origin + ": field '" + field + "' " + reason);
}

// Checks run from presence to type to range, so the message names the most basic fault. The prefix
// is used only in the message: D2 is looked up as "D2" but reported as "crossWLF.D2".
double numberField(const json& object, const NumberField& f, const std::string& prefix, const std::string& origin) {
    const std::string name = prefix + f.key;
    const auto it = object.find(f.key);
    if (it == object.end()) refuse(origin, name, std::string("is missing (") + f.unit + ")");
    if (!it->is_number()) refuse(origin, name, std::string("must be a number (") + f.unit + ")");
    const double value = it->get<double>();
    if (!std::isfinite(value)) refuse(origin, name, "must be a finite number");
    if (value < 0.0) refuse(origin, name, "must not be negative, got " + it->dump());
    if (value == 0.0 && !f.zeroAllowed) refuse(origin, name, "must be positive, got " + it->dump());
    return value;
}

// An absent optional field comes back as empty text, the same as one given as "".
std::string textField(const json& object, const char* key, bool required, const std::string& origin) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) refuse(origin, key, "is missing (text)");
        return std::string();
    }
    if (!it->is_string()) refuse(origin, key, "must be text");
    const std::string text = it->get<std::string>();
    if (text.size() > 200) refuse(origin, key, "is longer than 200 characters");
    // The unsigned type matters: bytes of UTF-8 letters outside ASCII are 0x80 or more and pass,
    // whereas as signed chars they would be negative and refused.
    for (const unsigned char c : text)
        if (c < 0x20) refuse(origin, key, "holds a control character");
    return text;
}

// A misspelt optional key would otherwise be ignored without a word, since textField accepts its
// absence.
void refuseUnknownKeys(const json& object, const std::vector<std::string>& known, const std::string& prefix,
                       const std::string& origin) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const std::string& k : known) found = found || k == it.key();
        if (!found) refuse(origin, prefix + it.key(), "is not a material file field");
    }
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& materialFileFields() {
    // Built once on the first call; the returned reference stays valid for later callers.
    static const std::vector<std::pair<std::string, std::string>> fields = [] {
        std::vector<std::pair<std::string, std::string>> f = {{"name", "text"}};
        for (const NumberField& n : kTop) f.emplace_back(n.key, n.unit);
        for (const NumberField& n : kCross) f.emplace_back(std::string("crossWLF.") + n.key, n.unit);
        f.emplace_back("description", "text, optional");
        f.emplace_back("source", "text, optional");
        return f;
    }();
    return fields;
}

std::string readMaterialFileText(const std::string& path) {
    struct stat info {};
    // The type and size are tested before opening, because opening a named pipe could block and a
    // directory has no text to read.
    if (::stat(path.c_str(), &info) != 0) throw InputError(path + ": cannot read the material file");
    if (!S_ISREG(info.st_mode)) throw InputError(path + ": the material file is not a regular file");
    if (static_cast<unsigned long long>(info.st_size) > kMaterialFileLimit)
        throw InputError(path + ": the material file is larger than 64 KB");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path + ": cannot read the material file");
    // One byte more than the limit, so a file that grew after the stat call is still noticed:
    // reading 65537 bytes means it is over 65536.
    std::string text(kMaterialFileLimit + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail state, which
    // is expected here; gcount tells how many bytes came, and the padding is cut off.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaterialFileLimit) throw InputError(path + ": the material file is larger than 64 KB");
    return text;
}

Resin parseMaterialFile(const std::string& text, const std::string& origin) {
    // Repeated here because resolveResin can pass text that did not come through
    // readMaterialFileText.
    if (text.size() > kMaterialFileLimit) throw InputError(origin + ": the material file is larger than 64 KB");
    // The last argument turns parse exceptions off, so broken JSON gives a discarded value and is
    // reported as an InputError like other faults.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) throw InputError(origin + ": not a JSON material file");
    if (!root.is_object()) throw InputError(origin + ": a material file holds one JSON object");
    std::vector<std::string> topKeys = {"name", "description", "source", "crossWLF"};
    for (const NumberField& f : kTop) topKeys.emplace_back(f.key);
    // Runs before the fields are read, so a typo such as "meltDensty" is reported as unknown and
    // not as a missing meltDensity.
    refuseUnknownKeys(root, topKeys, "", origin);
    Resin r{};
    r.name = textField(root, "name", true, origin);
    // textField only demands that the key is there, so an empty name has to be caught separately.
    if (r.name.empty()) refuse(origin, "name", "is empty");
    r.description = textField(root, "description", false, origin);
    r.source = textField(root, "source", false, origin);
    if (r.source.empty()) r.source = "material file " + origin;
    r.meltC = numberField(root, kTop[0], "", origin);
    r.mouldC = numberField(root, kTop[1], "", origin);
    r.ejectC = numberField(root, kTop[2], "", origin);
    r.density = numberField(root, kTop[3], "", origin);
    r.solidDensity = numberField(root, kTop[4], "", origin);
    r.conductivity = numberField(root, kTop[5], "", origin);
    r.specificHeat = numberField(root, kTop[6], "", origin);
    const auto cross = root.find("crossWLF");
    if (cross == root.end()) refuse(origin, "crossWLF", "is missing (an object of n, tauStar, D1, D2, A1, A2)");
    if (!cross->is_object()) refuse(origin, "crossWLF", "must be an object of n, tauStar, D1, D2, A1, A2");
    std::vector<std::string> crossKeys;
    for (const NumberField& f : kCross) crossKeys.emplace_back(f.key);
    refuseUnknownKeys(*cross, crossKeys, "crossWLF.", origin);
    r.n = numberField(*cross, kCross[0], "crossWLF.", origin);
    r.tauStar = numberField(*cross, kCross[1], "crossWLF.", origin);
    r.d1 = numberField(*cross, kCross[2], "crossWLF.", origin);
    r.d2 = numberField(*cross, kCross[3], "crossWLF.", origin);
    r.a1 = numberField(*cross, kCross[4], "crossWLF.", origin);
    r.a2 = numberField(*cross, kCross[5], "crossWLF.", origin);
    // Relations between fields: the law and the thermal models need them.
    if (r.n > 1.0) refuse(origin, "crossWLF.n", "must be at most 1");
    // Tested before the ejection temperature: with the melt at or below the mould no ejection
    // value could pass, and the message would blame the wrong field.
    if (!(r.meltC > r.mouldC)) refuse(origin, "meltTemperature", "must be above mouldTemperature");
    if (!(r.ejectC > r.mouldC && r.ejectC < r.meltC))
        refuse(origin, "ejectionTemperature", "must lie between mouldTemperature and meltTemperature");
    if (r.meltC > 500.0) refuse(origin, "meltTemperature", "must be at most 500 degrees C");
    // This is the denominator of the viscosity law at the mould temperature. It grows with
    // temperature, so being positive here keeps it positive up to the melt. With A2 = 51.6, D2 =
    // 373.15 and a mould at 40 degrees C it is 51.6 + 313.15 - 373.15 = -8.4, which is refused; at
    // 60 degrees C it is 11.6 and passes.
    if (!(r.a2 + (r.mouldC + 273.15 - r.d2) > 0.0))
        refuse(origin, "crossWLF.A2", "must exceed D2 less the mould temperature in K (the law is singular there)");
    return r;
}

}  // namespace velidor::host
