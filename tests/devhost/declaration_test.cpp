// The host's reading of declaration texts: every text the plug-in registers, defaults,
// spacing and case, and texts a host must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "plugin/method_table.h"

namespace {

using devhost::Declaration;
using devhost::Type;

// A refused text is only recorded as a failure, so the caller goes on with whatever the parser
// left in the declaration and may report further mismatches for the same text.
Declaration Parsed(const std::string &text) {
    Declaration d;
    std::string error;
    EXPECT_TRUE(devhost::ParseDeclaration(text, &d, &error)) << text << ": " << error;
    return d;
}

// "s,i=46,b" for the parameters: type letter and default.
std::string Shape(const Declaration &d) {
    // Defaults appear as the parser stores them, not as they were written: "+7" shows as "i=7" and
    // "True" as "b=true". A default of "" still gives "s=", which keeps it apart from a parameter
    // without a default, plain "s".
    std::string shape;
    for (const auto &p : d.params) {
        if (!shape.empty()) shape += ',';
        shape += p.type == Type::String ? 's' : p.type == Type::Integer ? 'i' : 'b';
        if (p.defaultText) shape += "=" + *p.defaultText;
    }
    return shape;
}

char ResultLetter(const Declaration &d) {
    return d.result == Type::String ? 's' : d.result == Type::Integer ? 'i' : d.result == Type::Boolean ? 'b' : '-';
}

// A text, the name and shape it reads as, and its result's letter.
struct ParseCase {
    const char *text;
    const char *name;
    const char *shape;
    char result;
};

void ExpectParsed(const ParseCase &c) {
    SCOPED_TRACE(c.text);
    Declaration d = Parsed(c.text);
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(Shape(d), c.shape);
    EXPECT_EQ(ResultLetter(d), c.result);
}

}  // namespace

TEST(ParseDeclaration, EveryRegisteredTextParsesToItsNameAndTypes) {
    // The count is pinned, so registering or dropping a method means changing this number too.
    ASSERT_EQ(MethodTableCount(), 39);
    for (int i = 0; i < MethodTableCount(); ++i) {
        const std::string text = MethodTable()[i].declaration;
        SCOPED_TRACE(text);
        Declaration d = Parsed(text);
        EXPECT_EQ(d.text, text);
        // This holds only while registered texts put the parenthesis directly after the name, with
        // no space before or between.
        EXPECT_EQ(d.name, text.substr(0, text.find('(')));
        // The parameter count is the number of "as" before the closing parenthesis.
        size_t close = text.find(')');
        // The result's " as " lies past the parenthesis and ends the loop, so "StringANDQLX(a as
        // string,b as string) as string" counts 2. Without a result, find gives npos, which is
        // larger than any position and ends it too. A string default holding ")" or " as " would
        // upset this count.
        size_t count = 0;
        for (size_t at = text.find(" as "); at < close; at = text.find(" as ", at + 1)) ++count;
        EXPECT_EQ(d.params.size(), count);
        EXPECT_EQ(d.result == Type::None, text.substr(close) == ")");
    }
}

TEST(ParseDeclaration, RegisteredTextsReadAsDeclared) {
    const ParseCase cases[] = {
        {"RandomBytesStringQLX(Length as integer, ASCII as boolean=false) as string", "RandomBytesStringQLX",
         "i,b=false", 's'},
        {"ClearStringContentQLX(s as string)", "ClearStringContentQLX", "s", '-'},
        {"StringANDQLX(a as string,b as string) as string", "StringANDQLX", "s,s", 's'},
        {"ReplaceNonPrintableCharactersQLX(s as string, replacevalue as integer=46) as string",
         "ReplaceNonPrintableCharactersQLX", "s,i=46", 's'},
        {"IsASCIIStringQLX(s as string, mode as integer) as boolean", "IsASCIIStringQLX", "s,i", 'b'},
        {"HexstringQLX(input as string, hexlen as integer, linelen as integer, linestart as string, lineend as "
         "string, spacer as string,filler as string) as string",
         "HexstringQLX", "s,i,i,s,s,s,s", 's'},
    };
    // Hexstring must stay at index 5, because the lines below read its parameter names by that
    // index.
    for (const ParseCase &c : cases) ExpectParsed(c);
    Declaration hex = Parsed(cases[5].text);
    EXPECT_EQ(hex.params[5].name, "spacer");
    EXPECT_EQ(hex.params[6].name, "filler");
}

TEST(ParseDeclaration, SpacingAndCaseAreFree) {
    // These rows also fix how defaults are read: a sign may stand apart from its number or be a
    // plus, a doubled quote inside a string becomes one quote, and a comma inside quotes does not
    // end the parameter. The value -2147483648 is the lowest an int32_t holds and must be
    // accepted.
    const ParseCase cases[] = {
        {"F()", "F", "", '-'},
        {"F( )as integer", "F", "", 'i'},
        {"  F ( a   AS   String ,b as Integer= -3 , c as BOOLEAN=True )   As Boolean  ", "F", "s,i=-3,b=true", 'b'},
        {"F(\ta as string\t)\tas string", "F", "s", 's'},
        {"F(a as integer=+7,b as integer=-2147483648)", "F", "i=7,i=-2147483648", '-'},
        {"F(s as string = \"say \"\"hi\"\", ok\")", "F", "s=say \"hi\", ok", '-'},
        {"F(s as string=\"\")", "F", "s=", '-'},
        {"Under_score2(x_1 as string)", "Under_score2", "s", '-'},
    };
    for (const ParseCase &c : cases) ExpectParsed(c);
}

TEST(ParseDeclaration, RefusesTextsAHostCannotCompile) {
    // Each text breaks one rule. Among the less plain ones, 2147483648 and -2147483649 are one
    // past either end of int32_t, "a" and "A" count as the same parameter name, and a parameter
    // without a default may not follow one that has a default.
    const char *texts[] = {
        "",
        "(a as string)",
        "F",
        "F a as string)",
        "F(a string)",
        "F(a as)",
        "F(aas string)",
        "F(a asstring)",
        "F(a as double)",
        "F(a as string",
        "F(a as string,)",
        "F(,a as string)",
        "F(as string)",
        "F(a as string) as",
        "F(a as string) string",
        "F(a as string) as string x",
        "F(a as string) as variant",
        "F(a as integer=)",
        "F(a as integer=x)",
        "F(a as integer=1.5)",
        "F(a as integer=2147483648)",
        "F(a as integer=-2147483649)",
        "F(a as boolean=maybe)",
        "F(a as string=abc)",
        "F(a as string=\"abc)",
        "F(a as string, A as integer)",
        "F(a as integer=1, b as integer)",
        "1F(a as string)",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        // Both are made afresh for each text, so that a message left by an earlier refusal cannot
        // satisfy the check that this one was explained.
        Declaration d;
        std::string error;
        EXPECT_FALSE(devhost::ParseDeclaration(text, &d, &error));
        EXPECT_FALSE(error.empty());
    }
}
