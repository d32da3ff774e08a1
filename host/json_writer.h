// A small streaming JSON writer for the report.
#ifndef VELIDOR_TOOLS_VELIDOR_JSON_WRITER_H
#define VELIDOR_TOOLS_VELIDOR_JSON_WRITER_H

#include <ostream>
#include <string>
#include <vector>

namespace velidor::host {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void beginObject(const char* key = nullptr);
    void endObject();
    void beginArray(const char* key = nullptr);
    void endArray();
    void value(const char* key, const std::string& text);
    void value(const char* key, const char* text) { value(key, std::string(text)); }
    void value(const char* key, double number);  // not finite: null
    void value(const char* key, long long number);
    void value(const char* key, int number) { value(key, static_cast<long long>(number)); }
    void value(const char* key, bool flag);
    void point(const char* key, const double p[3]);

private:
    void separate(const char* key);
    std::ostream& out_;
    std::vector<bool> first_;
};

// Input: text. Output: the text as a JSON string literal, quotes included.
std::string jsonQuote(const std::string& text);

}  // namespace velidor::host

#endif
