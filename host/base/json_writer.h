// Builds the JSON reports member by member and writes them through the JSON
// library, which does the escaping (invalid UTF-8 replaced) and the numbers.
#ifndef VELIDOR_HOST_JSON_WRITER_H
#define VELIDOR_HOST_JSON_WRITER_H

#include <memory>
#include <ostream>
#include <string>

namespace velidor::host {

class JsonWriter {
public:
    // Output: the document is written to out when its outermost object or
    // array ends, indented by two spaces and followed by an end of line.
    explicit JsonWriter(std::ostream& out);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // key is the member's name inside an object and null inside an array.
    void beginObject(const char* key = nullptr);
    void endObject();
    void beginArray(const char* key = nullptr);
    void endArray();
    void value(const char* key, const std::string& text);
    void value(const char* key, const char* text) { value(key, std::string(text)); }
    // Nine significant digits, every float's own; not finite: null.
    void value(const char* key, double number);
    void value(const char* key, long long number);
    void value(const char* key, int number) { value(key, static_cast<long long>(number)); }
    void value(const char* key, bool flag);
    // A three-element array of numbers, mm.
    void point(const char* key, const double p[3]);

private:
    struct Document;
    std::ostream& out_;
    std::unique_ptr<Document> document_;
};

}  // namespace velidor::host

#endif
