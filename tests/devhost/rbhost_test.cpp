// rbhost end to end: the built program run as a user runs it, with the shipped plug-in
// beside it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/method_table.h"
#include "tests/harness.h"

namespace {

using rbtest::RunRbhost;

std::string TempFile(const std::string &bytes) {
    char path[] = "/tmp/rbhost_test_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

}  // namespace

TEST(Rbhost, CallsPrintIntegersBooleansAndRawStrings) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"call", "StrCompBytesQLX", "hex:E9", "hex:C3A9"}, "1\n"},
        {{"call", "StrCompCharactersQLX", "utf16:\xC3\xA9", "\xC3\xA9"}, "0\n"},
        {{"call", "CountOccurancesQLX", "aaaa", "aa"}, "2\n"},
        {{"call", "StrCompCharactersQLX", "macroman:hex:C6", "hex:E28886"}, "0\n"},
        {{"call", "countoccurancesqlx", "2222", "2"}, "4\n"},  // any case; 2 is the text "2"
        {{"call", "StrCompBytesQLX", "abc", "abd"}, "-1\n"},
        {{"call", "IsASCIIStringQLX", "abc"}, "true\n"},
        {{"call", "IsASCIIStringQLX", "abc", "7"}, "false\n"},
        {{"call", "NativeStringQLX", "utf16:hex:E900 4100"}, "\xC3\xA9" "A"},
        {{"call", "NativeStringQLX", "nil"}, ""},
        {{"call", "GetUnicodeMarkersQLX", "-1"}, ""},
        {{"call", "ReplaceNonPrintableCharactersQLX", "hex:41FF42"}, "A.B"},  // the default 46
        {{"call", "ReplaceNonPrintableCharactersQLX", "hex:41FF42", "95"}, "A_B"},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const auto &a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        rbtest::ProgramRun run = RunRbhost(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST(Rbhost, ShowGivesEncodingLengthAndHex) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--show", "call", "UnicodeStringQLX", "caf\xC3\xA9"}, "UTF16, 8 bytes\n63 00 61 00 66 00 E9 00\n"},
        {{"--show", "call", "NativeStringQLX", "latin1:\xC3\xA9"}, "UTF8, 2 bytes\nC3 A9\n"},
        {{"--show", "call", "UnicodeStringQLX", "macroman:hex:8E"}, "UTF16, 2 bytes\nE9 00\n"},  // tag only
        {{"--show", "call", "NativeStringQLX", "utf16:hex:3DD8"}, "UTF8, 3 bytes\nEF BF BD\n"},  // lone surrogate
        {{"--show", "call", "NativeStringQLX", "macroman:hex:C6F0"}, "UTF8, 6 bytes\nE2 88 86 EF A3 BF\n"},
        {{"--show", "call", "NativeStringQLX", "binary:\xC3\xA9"}, "UTF8, 2 bytes\nC3 A9\n"},
        {{"--show", "call", "UnicodeStringQLX", "utf32:a"}, "UTF16, 2 bytes\n61 00\n"},
        {{"--show", "call", "NativeStringQLX", "utf8:nil"}, "UTF8, 3 bytes\n6E 69 6C\n"},
        {{"--show", "call", "NativeStringQLX", "nil"}, "nil\n"},
        {{"--show", "call", "NativeStringQLX", "hex:"}, "UTF8, 0 bytes\n"},
        {{"--show", "call", "NativeStringQLX", "hex:000102030405060708090A0B0C0D0E0F10"},
         "UTF8, 17 bytes\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n"},
        {{"--show", "call", "CountOccurancesQLX", "aaaa", "aa"}, "2\n"},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const auto &a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        rbtest::ProgramRun run = RunRbhost(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(Rbhost, ReadsStandardInputAndFiles) {
    rbtest::ProgramRun fromInput = RunRbhost({"call", "CountOccurancesQLX", "-", "a"}, "banana");
    EXPECT_EQ(fromInput.out, "3\n");
    const std::string path = TempFile("caf\xC3\xA9");
    rbtest::ProgramRun fromFile = RunRbhost({"--show", "call", "UnicodeStringQLX", "macroman:@" + path});
    EXPECT_EQ(fromFile.out, "UTF16, 8 bytes\n63 00 61 00 66 00 E9 00\n");
    rbtest::ProgramRun both = RunRbhost({"call", "StrCompBytesQLX", "@" + path, "-"}, "caf\xC3\xA9");
    EXPECT_EQ(both.out, "0\n");
    std::remove(path.c_str());
}

TEST(Rbhost, BadUseIsOneLineOnStandardErrorAndStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {"call", "NoSuchQLX"},
        {"call"},
        {"call", "CountOccurancesQLX", "a"},
        {"call", "CountOccurancesQLX", "a", "b", "c"},
        {"call", "StrCompBytesQLX", "hex:E", "hex:00"},
        {"call", "StrCompBytesQLX", "hex:GG", "a"},
        {"call", "GetUnicodeMarkersQLX", "x"},
        {"call", "GetUnicodeMarkersQLX", ""},
        {"call", "GetUnicodeMarkersQLX", "1 "},
        {"call", "GetUnicodeMarkersQLX", "2147483648"},
        {"call", "GetUnicodeMarkersQLX", "-2147483649"},
        {"call", "GetUnicodeMarkersQLX", "0x10"},
        {"call", "RandomBytesStringQLX", "3", "yes"},
        {"call", "NativeStringQLX", "@/nonexistent/file"},
        {"frobnicate"},
        {"list", "extra"},
        {"--bogus", "list"},
        {"--plugin"},
        {"--plugin", "/nonexistent/plugin.so", "list"},
    };
    for (const auto &args : cases) {
        std::string what;
        for (const auto &a : args) what += a + " ";
        SCOPED_TRACE(what);
        rbtest::ProgramRun run = RunRbhost(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("rbhost: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    rbtest::ProgramRun bare = RunRbhost({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("usage:"), std::string::npos);
}

TEST(Rbhost, ListPrintsTheRegisteredDeclarationsInOrder) {
    rbtest::ProgramRun run = RunRbhost({"list"});
    EXPECT_EQ(run.status, 0);
    std::string expected;
    for (int i = 0; i < MethodTableCount(); ++i) expected += std::string(MethodTable()[i].declaration) + "\n";
    EXPECT_EQ(run.out, expected);
}

TEST(Rbhost, HelpNamesTheFormsAndDemoVisitsEveryFunction) {
    rbtest::ProgramRun help = RunRbhost({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"usage:", "list", "call", "demo", "--plugin", "--show", "nil", "@PATH", "hex:", "utf8:",
                             "utf16:", "utf32:", "macroman:", "latin1:", "ascii:", "binary:", "examples:"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }

    rbtest::ProgramRun demo = RunRbhost({"demo"});
    EXPECT_EQ(demo.status, 0) << demo.err;
    for (int i = 0; i < MethodTableCount(); ++i) {
        const std::string text = MethodTable()[i].declaration;
        // The call as REALbasic writes it: the name and as many arguments as declared.
        const std::string name = text.substr(0, text.find('('));
        EXPECT_NE(demo.out.find("  " + name + "("), std::string::npos) << name;
    }
}
