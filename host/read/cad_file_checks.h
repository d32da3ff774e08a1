// Checks of a STEP or IGES file's whole text made before the CAD reader sees
// it: a reader that follows references recursively and sizes its tables from
// the file must never meet a cycle, a missing entity, an absurd entity number
// or section counts the file cannot hold.
#ifndef VELIDOR_HOST_CAD_FILE_CHECKS_H
#define VELIDOR_HOST_CAD_FILE_CHECKS_H

#include <string>

namespace velidor::host {

// Parentheses nest no deeper than this in any STEP file a CAD system writes.
constexpr int kMostStepNesting = 64;

// Inputs: path (named in every message), text (the whole file).
// Throws InputError "<path>: <reason>" for a file that does not begin with
// ISO-10303-21, ends before END-ISO-10303-21, leaves a string, comment or
// entity open, nests parentheses deeper than kMostStepNesting, numbers an
// entity beyond what its size can hold, defines one twice, refers to one it
// does not define, has entities referring to each other in a cycle, or names
// an external file (which is never opened).
void checkStepText(const std::string& path, const std::string& text);

// Inputs: path, text (the whole file).
// Throws InputError "<path>: <reason>" for lines without a section letter in
// column 73, sections out of order, a missing terminate section, section
// counts that differ from the file's, an odd directory section, or directory
// entries pointing past the parameter section.
void checkIgesText(const std::string& path, const std::string& text);

}  // namespace velidor::host

#endif
