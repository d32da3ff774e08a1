/*
 * Streams indented JSON straight to an ostream without holding the document. Each value and
 * opening bracket goes through separate(), which writes the comma, line break, indent and key. It
 * relies on first_, a stack with one flag per open container, true until that container gets its
 * first member, so begin and end calls must pair up.
 */
#include "json_writer.h"

#include <cmath>
#include <cstdio>

namespace velidor::host {

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Bytes from 0x80 up must not compare as negative, or they would fall under the c < 0x20
        // test; they pass through unchanged, which keeps UTF-8 intact.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else out += ch;
    }
    return out + "\"";
}

void JsonWriter::separate(const char* key) {
    if (!first_.empty()) {
        if (!first_.back()) out_ << ',';
        first_.back() = false;
        out_ << '\n' << std::string(2 * first_.size(), ' ');
    }
    if (key != nullptr) out_ << jsonQuote(key) << ": ";
}

void JsonWriter::beginObject(const char* key) {
    separate(key);
    out_ << '{';
    first_.push_back(true);
}

void JsonWriter::endObject() {
    // Popped first, so the bracket lines up with the parent's indent.
    first_.pop_back();
    out_ << '\n' << std::string(2 * first_.size(), ' ') << '}';
    if (first_.empty()) out_ << '\n';
}

void JsonWriter::beginArray(const char* key) {
    separate(key);
    out_ << '[';
    first_.push_back(true);
}

void JsonWriter::endArray() {
    first_.pop_back();
    out_ << '\n' << std::string(2 * first_.size(), ' ') << ']';
}

void JsonWriter::value(const char* key, const std::string& text) {
    separate(key);
    out_ << jsonQuote(text);
}

void JsonWriter::value(const char* key, double number) {
    separate(key);
    if (!std::isfinite(number)) {
        out_ << "null";
        return;
    }
    char text[32];
    // Nine significant digits need at most 16 characters, as in -1.23456789e-308.
    std::snprintf(text, sizeof text, "%.9g", number);
    out_ << text;
}

void JsonWriter::value(const char* key, long long number) {
    separate(key);
    out_ << number;
}

void JsonWriter::value(const char* key, bool flag) {
    separate(key);
    out_ << (flag ? "true" : "false");
}

void JsonWriter::point(const char* key, const double p[3]) {
    beginArray(key);
    for (int k = 0; k < 3; ++k) value(nullptr, p[k]);
    endArray();
}

}  // namespace velidor::host
