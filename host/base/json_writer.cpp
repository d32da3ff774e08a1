#include "base/json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace velidor::host {

// Members keep the order in which the report adds them.
struct JsonWriter::Document {
    nlohmann::ordered_json root;
    std::vector<nlohmann::ordered_json*> open;

    nlohmann::ordered_json& add(const char* key, nlohmann::ordered_json value) {
        if (open.empty()) {
            root = std::move(value);
            return root;
        }
        nlohmann::ordered_json& parent = *open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return parent.back();
        }
        if (key == nullptr) throw std::logic_error("a JSON object member needs a name");
        nlohmann::ordered_json& member = parent[key];
        member = std::move(value);
        return member;
    }
};

JsonWriter::JsonWriter(std::ostream& out) : out_(out), document_(std::make_unique<Document>()) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::beginObject(const char* key) {
    document_->open.push_back(&document_->add(key, nlohmann::ordered_json::object()));
}

void JsonWriter::beginArray(const char* key) {
    document_->open.push_back(&document_->add(key, nlohmann::ordered_json::array()));
}

void JsonWriter::endObject() {
    document_->open.pop_back();
    if (document_->open.empty())
        out_ << document_->root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void JsonWriter::endArray() { endObject(); }

void JsonWriter::value(const char* key, const std::string& text) { document_->add(key, text); }

void JsonWriter::value(const char* key, double number) {
    if (!std::isfinite(number)) {
        document_->add(key, nullptr);
        return;
    }
    // Nine digits and back, so a float's value reads as the float, not its double's tail.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", number);
    document_->add(key, std::strtod(text, nullptr));
}

void JsonWriter::value(const char* key, long long number) { document_->add(key, number); }

void JsonWriter::value(const char* key, bool flag) { document_->add(key, flag); }

void JsonWriter::point(const char* key, const double p[3]) {
    beginArray(key);
    for (int k = 0; k < 3; ++k) value(nullptr, p[k]);
    endArray();
}

}  // namespace velidor::host
