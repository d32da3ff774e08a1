// The STEP and IGES structure checks on small texts: what a CAD writer
// legitimately writes passes (references inside strings and comments, escaped
// quotes, exponents), each structural fault is refused with its reason, and
// reference chains far longer than any stack are followed without recursion.
#include <gtest/gtest.h>

#include <string>

#include "base/input_error.h"
#include "read/cad_file_checks.h"

namespace {

using velidor::host::checkIgesText;
using velidor::host::checkStepText;
using velidor::host::InputError;

// The quoted file name holds a semicolon, a reference and an open bracket, so each text built on
// this header also needs strings to be skipped there. The DATA section is left open for the
// entities, and cases that are cut short leave out kEnd.
const std::string kHeader =
    "ISO-10303-21;\nHEADER;\nFILE_NAME('a;b #3 (','',(''),(''),'','','');\nENDSEC;\nDATA;\n";
const std::string kEnd = "ENDSEC;\nEND-ISO-10303-21;\n";

std::string step(const std::string& data) { return kHeader + data + kEnd; }

// Gives the message of the refusal, or an empty string when the text is accepted. Exceptions other
// than InputError pass through and fail the test.
std::string stepRefusal(const std::string& text) {
    try {
        checkStepText("p.step", text);
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

TEST(CadFileChecks, StepAsWritersWriteItPasses) {
    // #99 and #77 are defined nowhere and would be refused if strings or comments were searched
    // for references. #1 refers ahead to #2, #2 names #3 twice without making a cycle, and #4 is
    // an instance of several types in one pair of brackets.
    const std::string data =
        "#1=A('it''s #99; fine (',#2);\n/* #77 ; ( in a comment */\n#2 = B((#3,#3),.T.,1.E-05,$,*);\n"
        "#3=C('');\n#4=( D(#3) E() );\n";
    EXPECT_EQ(stepRefusal(step(data)), "");
    // A UTF-8 byte order mark and blanks before the first keyword are accepted too.
    EXPECT_EQ(stepRefusal("\xEF\xBB\xBF  " + step(data)), "");
}

TEST(CadFileChecks, StepFaultsAreRefusedWithTheirReason) {
    // The reasons are fragments, because some messages go on with byte positions or sizes. In the
    // first cycle the entity named is #2, whose reference leads back to #1. The nesting case opens
    // 66 lists, the parameter list and 65 inside it, against a limit of 64.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {step("#1=A(#2);\n#2=B(#1);\n"), "entity #2 refers to #1, which refers back to it: a cycle of references"},
        {step("#1=A(#1);\n"), "entity #1 refers to #1, itself: a cycle of references"},
        {step("#1=A(#7);\n"), "entity #1 refers to #7, which the file does not define"},
        {step("#1=A();\n#1=B();\n"), "entity #1 is defined twice"},
        {step("#1=A((1;2));\n"), "entity #1 ends inside an open list"},
        {step("#1=A());\n"), "entity #1 closes a list it never opened"},
        {step("#1=A();\nFOO;\n"), "'FOO' at byte "},
        {step("#1=A(" + std::string(65, '(') + std::string(65, ')') + ");\n"),
         "entity #1 nests lists deeper than 64 levels"},
        {kHeader + "#1=A('open", "never closes (cut short?)"},
        {kHeader + "#1=A(); /* open", "a comment never closes (cut short?)"},
        {kHeader + "#1=A(", "entity #1 at byte "},
        {kHeader + "#1=A();\n", "it ends before END-ISO-10303-21; (cut short?)"},
        {"ISO-10303-21;\nHEADER;\nENDSEC;\n", "it has no DATA section (cut short?)"},
        {"solid box\n", "it does not begin with ISO-10303-21;"},
        {step(""), "its DATA section defines no entity"},
        {step("#99999999=A();\n"), "entity #99999999 is numbered beyond what a file of "},
        {step("#1=A(#);\n"), "is followed by no entity number"},
        {step("#1=EXTERNAL_SOURCE(IDENTIFIER('bolt.stp'));\n"),
         "entity #1 names an external file ('bolt.stp'), which is not opened"},
    };
    for (const auto& c : cases) {
        const std::string refusal = stepRefusal(c.text);
        // rfind with position 0 matches at the start alone, so this requires the message to begin
        // with the file's name.
        EXPECT_EQ(refusal.rfind("p.step: ", 0), 0u) << c.reason << ": " << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal << "\n  lacks: " << c.reason;
    }
}

TEST(CadFileChecks, LongReferenceChainsAreFollowedWithoutRecursion) {
    constexpr int kEntities = 300000;
    std::string chain;
    // The loop stops one short, so that the last entity can be added in two ways: without a
    // reference, which ends the chain, or pointing at #1, which turns all 300000 entities into one
    // cycle.
    for (int k = 1; k < kEntities; ++k) chain += "#" + std::to_string(k) + "=A(#" + std::to_string(k + 1) + ");\n";
    EXPECT_EQ(stepRefusal(step(chain + "#" + std::to_string(kEntities) + "=A();\n")), "");
    EXPECT_NE(stepRefusal(step(chain + "#" + std::to_string(kEntities) + "=A(#1);\n")).find("a cycle of references"),
              std::string::npos);
}

// An 80-column IGES line: text in columns 1-72, the section letter, the sequence number.
std::string igesLine(const std::string& text, char section, int number) {
    std::string line = text;
    // resize pads short text and cuts long text, which keeps the section letter in column 73.
    line.resize(72, ' ');
    std::string sequence = std::to_string(number);
    // The number may have at most 7 digits, or the padding length would wrap around. With its line
    // end each line is 81 bytes.
    return line + section + std::string(7 - sequence.size(), '0') + sequence + "\n";
}

// One 8-column count of the terminate line, the number right-aligned: field('D', 2) is a D, six
// blanks and a 2.
std::string field(char section, int count) {
    const std::string n = std::to_string(count);
    return section + std::string(7 - n.size(), ' ') + n;
}

// Start, global, one directory entry pointing at parameter lines 1 to parameterLines, the terminate line.
std::string iges(int parameterLines, int declaredDirectory = 2, int pointer = 1) {
    std::string text = igesLine("a part", 'S', 1) + igesLine("1H,,1H;;", 'G', 1);
    const std::string p = std::to_string(pointer), lines = std::to_string(parameterLines);
    // Directory fields are 8 columns wide. The first line of the entry holds the entity type and
    // the first parameter line, the second has the number of parameter lines as its fourth field.
    // One entry takes two lines, hence the default of 2 for declaredDirectory.
    text += igesLine("     186" + std::string(8 - p.size(), ' ') + p, 'D', 1);
    text += igesLine("     186       0       0" + std::string(8 - lines.size(), ' ') + lines, 'D', 2);
    for (int k = 1; k <= parameterLines; ++k) text += igesLine("186,1,1,0;", 'P', k);
    return text + igesLine(field('S', 1) + field('G', 1) + field('D', declaredDirectory) + field('P', parameterLines),
                           'T', 1);
}

std::string igesRefusal(const std::string& text) {
    try {
        checkIgesText("p.iges", text);
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

TEST(CadFileChecks, IgesSectionsAndCounts) {
    // The unchanged text must pass, otherwise the refusals below could come from a fault in the
    // builder.
    EXPECT_EQ(igesRefusal(iges(2)), "");
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {iges(2, 5000000), "its terminate section counts 5000000 directory lines, the file has 2"},
        {iges(2, 2, 2), "directory entry 1 points at parameter lines 2 to 3 of 2"},
        {igesLine("a part", 'S', 1) + "short line\n", "line 2 has no section letter (S, G, D, P or T) in column 73"},
        {igesLine("x", 'S', 1) + igesLine("x", 'D', 1) + igesLine("x", 'G', 1), "line 3 of section G comes after section D"},
        {igesLine("x", 'B', 1), "the binary and compressed IGES forms are not read"},
    };
    for (const auto& c : cases) {
        const std::string refusal = igesRefusal(c.text);
        EXPECT_EQ(refusal.rfind("p.iges: not a readable IGES file: ", 0), 0u) << c.reason << ": " << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal << "\n  lacks: " << c.reason;
    }
    // Cut short: the terminate line missing.
    const std::string whole = iges(2);
    // Taking off 81 bytes, 80 columns and the line end, removes exactly the terminate line.
    EXPECT_NE(igesRefusal(whole.substr(0, whole.size() - 81)).find("it ends without its terminate section"),
              std::string::npos);
}

}  // namespace
