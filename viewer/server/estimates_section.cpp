/*
 * Serialises the estimates with the report code's own writer and parses the text back, instead of
 * building the fields twice.
 */
#include "estimates_section.h"

#include <sstream>

#include "base/base.h"
#include "report/report.h"

namespace velidor::viewer {

nlohmann::json estimatesSection(const host::Results& results) {
    std::ostringstream out;
    {
        // The inner scope destroys the writer before the text is read.
        host::JsonWriter json(out);
        json.beginObject();
        host::writeEstimatesJson(json, results);
        json.endObject();
    }
    return nlohmann::json::parse(out.str())["estimates"];
}

}  // namespace velidor::viewer
