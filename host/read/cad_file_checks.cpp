/*
 * Scans the whole text of a STEP or IGES file and throws InputError at the first broken rule; a
 * normal return means that none was found. The STEP check walks the DATA section character by
 * character, collecting where entities are defined and what they refer to, and then searches that
 * graph for duplicates, missing targets and cycles. The graph comes last because an entity may
 * refer to one defined further down. The IGES check goes line by line, counting lines per section
 * and noting directory pointers, and tests both once the last line has been read.
 */
#include "read/cad_file_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/input_error.h"

namespace velidor::host {

namespace {

using Id = std::uint64_t;

std::string idText(Id id) { return "#" + std::to_string(id); }

[[noreturn]] void refuseStep(const std::string& path, const std::string& reason) {
    throw InputError(path + ": not a readable STEP file: " + reason);
}

[[noreturn]] void refuseIges(const std::string& path, const std::string& reason) {
    throw InputError(path + ": not a readable IGES file: " + reason);
}

// The cast matters: isalnum is undefined for negative char values, which bytes above 127 can be.
// The hyphen keeps END-ISO-10303-21 together as one word.
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Entities by which a STEP file hands part of its content to other files.
bool namesExternalFile(std::string_view keyword) {
    // The whole keyword must match; a longer name that merely starts with one of these is not
    // caught.
    for (const char* name : {"EXTERNAL_SOURCE", "DOCUMENT_FILE", "EXTERNALLY_DEFINED_ITEM",
                             "EXTERNALLY_DEFINED_REPRESENTATION", "DOCUMENT_REPRESENTATION_TYPE"})
        if (keyword == name) return true;
    return false;
}

// References of each entity, found without recursion.
struct Graph {
    std::vector<std::pair<Id, std::size_t>> definitions;  // id, position of its '#'
    std::vector<std::pair<Id, Id>> references;            // from, to
};

// Refuses duplicate ids, references to undefined ids, and cycles, in that order. Sorts the
// definitions in place; from then on an entity is known by its position in that order.
void checkReferences(const std::string& path, Graph& g) {
    // Sorting puts equal ids side by side, so comparing neighbours finds every duplicate.
    std::sort(g.definitions.begin(), g.definitions.end());
    for (std::size_t k = 1; k < g.definitions.size(); ++k)
        if (g.definitions[k].first == g.definitions[k - 1].first)
            refuseStep(path, "entity " + idText(g.definitions[k].first) + " is defined twice");
    const auto indexOf = [&g](Id id) -> std::size_t {
        // Position 0 sorts before any real position of the same id, so the search lands on the
        // definition itself if there is one. A missing id gives the size, which is no valid index.
        const auto at = std::lower_bound(g.definitions.begin(), g.definitions.end(), std::make_pair(id, std::size_t{0}));
        if (at == g.definitions.end() || at->first != id) return g.definitions.size();
        return static_cast<std::size_t>(at - g.definitions.begin());
    };
    const std::size_t n = g.definitions.size();
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    edges.reserve(g.references.size());
    for (const auto& [from, to] : g.references) {
        const std::size_t target = indexOf(to);
        if (target == n)
            refuseStep(path, "entity " + idText(from) + " refers to " + idText(to) + ", which the file does not define");
        // The source needs no test: the scanner records references only inside an entity whose
        // definition it has already stored.
        edges.emplace_back(indexOf(from), target);
    }
    // Sorted edges lie grouped by source, and first[k] to first[k + 1] bounds the group of entity
    // k. For three entities with edges 0-1, 0-2 and 2-1, first becomes 0, 2, 2, 3: entity 0 owns
    // edges 0 and 1, entity 1 none, entity 2 the last.
    std::sort(edges.begin(), edges.end());
    std::vector<std::size_t> first(n + 1, 0);
    for (const auto& e : edges) ++first[e.first + 1];
    for (std::size_t k = 0; k < n; ++k) first[k + 1] += first[k];

    // Depth-first with an explicit stack: 0 unseen, 1 on the path, 2 done.
    std::vector<unsigned char> state(n, 0);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // entity, next edge
    // Every unseen entity serves as a root, so parts of the graph that are not connected are
    // searched too. Finished ones are skipped, which keeps the work in line with the number of
    // entities and edges.
    for (std::size_t root = 0; root < n; ++root) {
        if (state[root] != 0) continue;
        state[root] = 1;
        stack.emplace_back(root, first[root]);
        while (!stack.empty()) {
            // Both names refer into the stack. Pushing below may move its storage, so next is
            // advanced before the push and neither is used after it.
            auto& [node, next] = stack.back();
            if (next == first[node + 1]) {
                state[node] = 2;
                stack.pop_back();
                continue;
            }
            const std::size_t target = edges[next++].second;
            // A target still on the path closes a cycle, as in #1 to #2 and back to #1. A target
            // in state 2 is merely shared, such as one point used by two lines, and is allowed.
            if (state[target] == 1)
                refuseStep(path, "entity " + idText(g.definitions[node].first) + " refers to " +
                                     idText(g.definitions[target].first) +
                                     (target == node ? ", itself" : ", which refers back to it") +
                                     ": a cycle of references");
            if (state[target] == 0) {
                state[target] = 1;
                stack.emplace_back(target, first[target]);
            }
        }
    }
}

}  // namespace

void checkStepText(const std::string& path, const std::string& text) {
    // Skips a UTF-8 byte order mark and any white space. An empty text leaves start at its size,
    // which compare accepts, so it is refused like any other wrong beginning.
    std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    if (text.compare(start, 13, "ISO-10303-21;") != 0) refuseStep(path, "it does not begin with ISO-10303-21;");
    const std::size_t data = text.find("DATA;", start);
    if (data == std::string::npos) refuseStep(path, "it has no DATA section (cut short?)");
    // An entity id beyond the file's size means numbers far sparser than any
    // writer makes them, or a header that promises entities the file does not hold.
    const Id mostId = std::max<Id>(text.size(), Id{1} << 20);

    Graph g;
    bool ended = false;
    // Scanner state: open parentheses, whether an entity is open, its id and where it began. The
    // id stays set after the entity ends, so a message about a stray parenthesis can name the last
    // one.
    int depth = 0;
    bool inEntity = false;
    Id current = 0;
    std::size_t entityAt = 0;
    std::size_t i = data + 5;
    const std::size_t size = text.size();
    while (i < size) {
        const char c = text[i];
        // Strings are skipped before anything else is looked at, so a '#', ';' or parenthesis
        // inside one has no meaning.
        if (c == '\'') {
            const std::size_t opened = i++;
            for (;;) {
                if (i >= size) refuseStep(path, "a string opened at byte " + std::to_string(opened) + " never closes (cut short?)");
                if (text[i] == '\'') {
                    // Two quotes in a row stand for one quote within the string: 'it''s' is a
                    // single string that ends at its last quote.
                    if (i + 1 < size && text[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < size && text[i + 1] == '*') {
            const std::size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) refuseStep(path, "a comment never closes (cut short?)");
            i = close + 2;
            continue;
        }
        if (c == '#') {
            std::size_t j = i + 1;
            Id id = 0;
            while (j < size && std::isdigit(static_cast<unsigned char>(text[j]))) {
                // Stops growing once past the limit, so a long run of digits cannot overflow the
                // id. A file smaller than 1 MiB may use ids up to 1048576; a larger one, up to its
                // size in bytes.
                if (id <= mostId) id = id * 10 + static_cast<Id>(text[j] - '0');
                ++j;
            }
            if (j == i + 1) refuseStep(path, "a '#' at byte " + std::to_string(i) + " is followed by no entity number");
            if (id > mostId)
                refuseStep(path, "entity " + text.substr(i, std::min<std::size_t>(j - i, 24)) + " is numbered beyond what a file of " +
                                     std::to_string(size) + " bytes can hold: it promises entities it does not have");
            std::size_t k = j;
            while (k < size && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
            // A number followed by '=' outside any entity opens a definition; the same number
            // inside an entity is a reference.
            if (!inEntity && depth == 0 && k < size && text[k] == '=') {
                inEntity = true;
                current = id;
                entityAt = i;
                g.definitions.emplace_back(id, i);
                i = k + 1;
                continue;
            }
            if (!inEntity) refuseStep(path, "a reference to " + idText(id) + " stands outside any entity");
            // Recorded without a lookup, as the target may be defined later in the file.
            g.references.emplace_back(current, id);
            i = j;
            continue;
        }
        if (c == '(') {
            // Counted before the test, so 64 open levels pass and the 65th is refused.
            if (++depth > kMostStepNesting)
                refuseStep(path, "entity " + idText(current) + " nests lists deeper than " +
                                     std::to_string(kMostStepNesting) + " levels");
            ++i;
            continue;
        }
        if (c == ')') {
            if (--depth < 0) refuseStep(path, "entity " + idText(current) + " closes a list it never opened");
            ++i;
            continue;
        }
        if (c == ';') {
            // Every entity therefore ends at depth 0, which the test for a new definition relies
            // on.
            if (depth != 0) refuseStep(path, "entity " + idText(current) + " ends inside an open list");
            if (!inEntity) refuseStep(path, "a ';' at byte " + std::to_string(i) + " ends no entity");
            inEntity = false;
            ++i;
            continue;
        }
        // The word is read whole, so that a keyword is compared in full and not from its middle.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < size && isIdentifierChar(text[j])) ++j;
            const std::string_view keyword(text.data() + i, j - i);
            if (inEntity && namesExternalFile(keyword)) {
                // The first quoted string after the keyword is taken as the name, cut to 80
                // characters, and serves the message only. The file is refused whether or not a
                // name is found.
                const std::size_t quote = text.find('\'', j);
                const std::size_t close = quote == std::string::npos ? quote : text.find('\'', quote + 1);
                const std::string name = close == std::string::npos ? "" : text.substr(quote + 1, std::min<std::size_t>(close - quote - 1, 80));
                throw InputError(path + ": entity " + idText(current) + " names an external file" +
                                 (name.empty() ? std::string() : " ('" + name + "')") +
                                 ", which is not opened; send the part as one self-contained file");
            }
            if (!inEntity) {
                // Between entities ENDSEC is the only word allowed.
                if (keyword != "ENDSEC")
                    refuseStep(path, "'" + std::string(keyword.substr(0, 40)) + "' at byte " + std::to_string(i) +
                                         " stands outside any entity");
                std::size_t k = text.find_first_not_of(" \t\r\n", j);
                if (k == std::string::npos || text[k] != ';') refuseStep(path, "ENDSEC at byte " + std::to_string(i) + " is not followed by ';'");
                k = text.find_first_not_of(" \t\r\n", k + 1);
                // The scan stops here; text after the end mark is not looked at.
                if (k != std::string::npos && text.compare(k, 17, "END-ISO-10303-21;") == 0) {
                    ended = true;
                    break;
                }
                // A further DATA section continues the same scan, so its entities share one set of
                // ids with those before it and may refer to them.
                if (k == std::string::npos || text.compare(k, 4, "DATA") != 0) break;  // cut short: refused below
                k = text.find(';', k);
                if (k == std::string::npos) break;
                // Goes on after the ';' so that anything between DATA and it is passed over.
                i = k + 1;
                continue;
            }
            i = j;
            continue;
        }
        // Digits, commas, dots, white space and other characters carry no structure and are passed
        // one at a time.
        ++i;
    }
    // Tested before the missing end mark because it gives the more exact reason: a file cut within
    // an entity lacks both.
    if (inEntity)
        refuseStep(path, "entity " + idText(current) + " at byte " + std::to_string(entityAt) + " never ends (cut short?)");
    if (!ended) refuseStep(path, "it ends before END-ISO-10303-21; (cut short?)");
    if (g.definitions.empty()) refuseStep(path, "its DATA section defines no entity");
    checkReferences(path, g);
}

void checkIgesText(const std::string& path, const std::string& text) {
    // The position of a letter is its section number: S 0, G 1, D 2, P 3, T 4. Order, counts and
    // names all use it.
    static const std::string kSections = "SGDPT";
    long long counts[5] = {0, 0, 0, 0, 0};
    std::vector<std::pair<long long, long long>> directory;  // parameter pointer, parameter lines
    // A view into text, not a copy; empty until the terminate line is met, which also makes it the
    // mark for lines after the end.
    std::string_view terminate;
    std::size_t section = 0;
    long long line = 0;
    long long directoryLine = 0;
    long long pointer = 0;
    for (std::size_t at = 0; at < text.size();) {
        // The last line may lack a newline. The step past it then puts at beyond the size, which
        // ends the loop.
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view row(text.data() + at, end - at);
        at = end + 1;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        ++line;
        // Blank lines are left out of the section counts but still numbered, so messages match the
        // lines of the file.
        if (row.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!terminate.empty()) refuseIges(path, "line " + std::to_string(line) + " follows the terminate section");
        // Column 73 is index 72; a shorter line has no section letter.
        const std::size_t letter = row.size() > 72 ? kSections.find(row[72]) : std::string::npos;
        if (letter == std::string::npos) {
            if (row.size() > 72 && (row[72] == 'B' || row[72] == 'C'))
                refuseIges(path, "the binary and compressed IGES forms are not read; write it as fixed-format ASCII");
            refuseIges(path, "line " + std::to_string(line) + " has no section letter (S, G, D, P or T) in column 73");
        }
        // Sections may repeat their letter or move on, never go back. A skipped section passes
        // here and is left to the counts below.
        if (letter < section)
            refuseIges(path, "line " + std::to_string(line) + " of section " + kSections[letter] +
                                 " comes after section " + kSections[section]);
        section = letter;
        ++counts[letter];
        if (letter == 2) {
            // Directory entries take two lines: the first points at the parameters, the second counts their lines.
            const auto field = [&row](std::size_t column) {
                // Reads eight columns and ignores whatever is not a digit, so a blank field gives
                // 0 and is refused later. The cap at 2^40 keeps both the next multiplication and
                // the later sum of two fields from overflowing.
                long long value = 0;
                for (std::size_t k = column; k < column + 8 && k < row.size(); ++k)
                    if (std::isdigit(static_cast<unsigned char>(row[k]))) value = std::min(value * 10 + (row[k] - '0'), 1LL << 40);
                return value;
            };
            // The first line of a pair holds the pointer in columns 9 to 16, the second the number
            // of lines in columns 25 to 32.
            if (directoryLine++ % 2 == 0) {
                pointer = field(8);
            } else {
                directory.emplace_back(pointer, field(24));
            }
        }
        if (letter == 4) terminate = row;
    }
    if (terminate.empty()) refuseIges(path, "it ends without its terminate section (cut short?)");
    static const char* kNames[4] = {"start", "global", "directory", "parameter"};
    for (int k = 0; k < 4; ++k) {
        // Each field is a section letter and a count padded to seven places. In "S      1G      3D
        // 12P     20" the counts are 1, 3, 12 and 20. Seven digits cannot overflow declared.
        const std::string_view field = terminate.substr(8 * k, 8);
        long long declared = 0;
        bool valid = field.size() == 8 && field[0] == kSections[k];
        for (std::size_t c = 1; valid && c < 8; ++c) {
            if (field[c] == ' ') continue;
            if (!std::isdigit(static_cast<unsigned char>(field[c]))) valid = false;
            else declared = declared * 10 + (field[c] - '0');
        }
        if (!valid)
            refuseIges(path, std::string("its terminate section has no count of ") + kNames[k] + " lines in columns " +
                                 std::to_string(8 * k + 1) + " to " + std::to_string(8 * k + 8));
        if (declared != counts[k])
            refuseIges(path, "its terminate section counts " + std::to_string(declared) + " " + kNames[k] +
                                 " lines, the file has " + std::to_string(counts[k]));
    }
    if (counts[1] == 0) refuseIges(path, "it has no global section");
    if (counts[2] % 2 != 0)
        refuseIges(path, "its directory section has an odd number of lines (" + std::to_string(counts[2]) + ")");
    for (std::size_t k = 0; k < directory.size(); ++k) {
        const auto [first, lines] = directory[k];
        if (first < 1 || lines < 1 || first + lines - 1 > counts[3])
            refuseIges(path, "directory entry " + std::to_string(k + 1) + " points at parameter lines " +
                                 std::to_string(first) + " to " + std::to_string(first + lines - 1) + " of " +
                                 std::to_string(counts[3]));
    }
}

}  // namespace velidor::host
