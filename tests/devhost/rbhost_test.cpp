// rbhost end to end: the built program run as a user runs it, with the shipped plug-in
// beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/example_table.h"
#include "cli/reference_table.h"
#include "frame/cpu.h"
#include "plugin/method_table.h"
#include "tests/harness.h"

namespace {

using rbtest::Hex;
using rbtest::RunRbhost;
using rbtest::Units16;

// Writes bytes to a new file under /tmp and returns its path; the caller removes the file. mkstemp
// replaces the Xs in place, so the template has to be a writable array and not a pointer to a
// literal.
std::string TempFile(const std::string &bytes) {
    char path[] = "/tmp/rbhost_test_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // Comparing the count with the size makes a short write a failure too, not just the -1 of an
    // error.
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

}  // namespace

// Without --show a string result goes out as its bare bytes, while an integer or boolean ends with
// a line break. That is why "A.B" is expected with no newline and "2" with one.
TEST(Rbhost, CallsPrintIntegersBooleansAndRawStrings) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The first two cases set byte order against character order. E9 is above C3, so the byte
    // comparison gives 1, while the same é held as UTF-16 and as UTF-8 compares equal as
    // characters. "aa" is counted in "aaaa" without overlap, so 2 and not 3. Codes 46 and 95 are
    // the full stop and the underscore that stand in for the byte FF.
    const Case cases[] = {
        {{"call", "StrCompBytesQLX", "hex:E9", "hex:C3A9"}, "1\n"},
        {{"call", "StrCompCharactersQLX", "utf16:\xC3\xA9", "\xC3\xA9"}, "0\n"},
        {{"call", "CountOccurancesQLX", "aaaa", "aa"}, "2\n"},
        {{"call", "StrCompCharactersQLX", "macroman:hex:C6", "hex:E28886"}, "0\n"},
        {{"call", "countoccurancesqlx", "2222", "2"}, "4\n"},  // any case; 2 is the text "2"
        {{"call", "StrCompBytesQLX", "abc", "abd"}, "-1\n"},
        {{"call", "IsASCIIStringQLX", "abc"}, "true\n"},
        {{"call", "IsASCIIStringQLX", "abc", "7"}, "false\n"},
        {{"call", "NativeStringQLX", rbtest::kLittleEndian ? "utf16:hex:E900 4100" : "utf16:hex:00E9 0041"}, "\xC3\xA9" "A"},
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
        // Notes about an argument go to standard error with status 0, so the status alone would
        // not show an unexpected one.
        EXPECT_EQ(run.err, "");
    }
}

// With --show a string becomes a heading with its encoding and length, then its bytes in rows of
// 16. A result that is not a string, such as the count in the last case, prints as it does without
// the option.
TEST(Rbhost, ShowGivesEncodingLengthAndHex) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Lengths count bytes after the conversion: "café" is five bytes of UTF-8 but four UTF-16
    // units, so 8. The two Mac Roman bytes C6 F0 grow to three UTF-8 bytes apiece, so 6. Seventeen
    // bytes leave one on a second row, and an empty string has a heading with no row at all. The
    // bare word nil is the absent string, while utf8:nil is three letters.
    const Case cases[] = {
        {{"--show", "call", "UnicodeStringQLX", "caf\xC3\xA9"}, "UTF16, 8 bytes\n" + Hex(Units16({'c', 'a', 'f', 0xE9})) + "\n"},
        {{"--show", "call", "NativeStringQLX", "latin1:\xC3\xA9"}, "UTF8, 2 bytes\nC3 A9\n"},
        {{"--show", "call", "UnicodeStringQLX", "macroman:hex:8E"}, "UTF16, 2 bytes\n" + Hex(Units16({0xE9})) + "\n"},  // tag only
        {{"--show", "call", "NativeStringQLX", rbtest::kLittleEndian ? "utf16:hex:3DD8" : "utf16:hex:D83D"}, "UTF8, 3 bytes\nEF BF BD\n"},  // lone surrogate
        {{"--show", "call", "NativeStringQLX", "macroman:hex:C6F0"}, "UTF8, 6 bytes\nE2 88 86 EF A3 BF\n"},
        {{"--show", "call", "NativeStringQLX", "binary:\xC3\xA9"}, "UTF8, 2 bytes\nC3 A9\n"},
        {{"--show", "call", "UnicodeStringQLX", "utf32:a"}, "UTF16, 2 bytes\n" + Hex(Units16({'a'})) + "\n"},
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
    // An encoding prefix before @PATH converts the file's UTF-8 text; it does not merely relabel
    // the bytes. The é becomes one Mac Roman byte and then one UTF-16 unit, so 8 bytes in all. Had
    // C3 A9 just been tagged, it would have been two characters and the result 10 bytes.
    rbtest::ProgramRun fromFile = RunRbhost({"--show", "call", "UnicodeStringQLX", "macroman:@" + path});
    EXPECT_EQ(fromFile.out, "UTF16, 8 bytes\n" + Hex(Units16({'c', 'a', 'f', 0xE9})) + "\n");
    // A file and standard input can serve in one call. Both hold the same bytes here, so the
    // comparison gives 0.
    rbtest::ProgramRun both = RunRbhost({"call", "StrCompBytesQLX", "@" + path, "-"}, "caf\xC3\xA9");
    EXPECT_EQ(both.out, "0\n");
    std::remove(path.c_str());
}

// Bad use has one shape whatever its cause: status 2, nothing on standard output, and a single
// line on standard error that begins with the program's name. Scripts that call rbhost can tell it
// from status 1, which a failed write gives.
TEST(Rbhost, BadUseIsOneLineOnStandardErrorAndStatus2) {
    // The integers sit just outside the 32-bit range (2147483647 is the largest, -2147483648 the
    // smallest) or are not wholly decimal: empty, with a trailing space, or with 0x in front. The
    // hex arguments have an odd digit count (E) and characters that are not digits (GG).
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
        // rfind with position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(run.err.rfind("rbhost: ", 0), 0u) << run.err;
        // The first line break must be the last character, which means exactly one line. For an
        // empty string both sides would come to npos and agree; the prefix check above is what
        // catches that case.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    // With no arguments at all the answer is the usage text, which is not held to the one-line
    // rule, though the status is still 2.
    rbtest::ProgramRun bare = RunRbhost({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("usage:"), std::string::npos);
}

// The expected text comes from the method table linked into this test, so a declaration that
// rbhost drops, reorders or rewrites on its way from the plug-in shows up here.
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
        // The two spaces in front and the bracket behind bound the name, so a longer name that
        // merely contains this one does not satisfy the check.
        EXPECT_NE(demo.out.find("  " + name + "("), std::string::npos) << name;
    }
}

namespace {

using Outcome = rbtest::ProgramRun;

// A shell command line (for redirections RunRbhost cannot make): its exit status and
// standard error, with standard output wherever the command sends it.
// A command line run by the shell: its exit status, and what it writes to the pipe read
// into one field of the outcome.
Outcome Piped(const std::string &command, std::string Outcome::*into) {
    // The outcome is returned as it was constructed if the shell cannot be started.
    Outcome run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) (run.*into).append(chunk, n);
    // pclose closes the pipe and waits for the shell, so the loop above has to read to the end
    // first; closing early would cut the command's output short.
    int status = pclose(pipe);
    // A shell ended by a signal has no exit status, so it becomes -1, which matches none of the
    // statuses the tests expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The order of the redirections matters: standard error is pointed at the pipe first, and then
// standard output at /dev/null. The other way round both would be discarded. The braces apply this
// to the whole command, and a redirection inside the command still wins for its own output.
Outcome Shell(const std::string &command) { return Piped("{ " + command + "; } 2>&1 >/dev/null", &Outcome::err); }

// Enough for paths without a single quote in them. Text that may hold one goes through ShellQuoted
// below.
std::string Quoted(const std::string &path) { return "'" + path + "'"; }

// Makes a new empty directory and returns its path. The caller clears it out, since rmdir refuses
// a directory that still holds a file.
std::string TempDir() {
    char path[] = "/tmp/rbhost_dir_XXXXXX";
    EXPECT_NE(mkdtemp(path), nullptr);
    return path;
}

}  // namespace

TEST(Rbhost, DirectoriesAndOversizedInputAreRefusedBeforeReading) {
    const std::string dir = TempDir();
    // The three forms are a plain file, a file to be converted, and raw bytes under a tag; the
    // directory must be noticed under each of them.
    for (const std::string &arg : {"@" + dir, "utf16:@" + dir, "latin1:raw:@" + dir}) {
        SCOPED_TRACE(arg);
        Outcome run = RunRbhost({"call", "EncodingToHexQLX", arg});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("it is a directory"), std::string::npos) << run.err;
    }
    // Having a directory as standard input takes a shell redirection, because RunRbhost supplies
    // input as text.
    Outcome fromDir = Shell(Quoted(RBHOST_PROGRAM) + " call EncodingToHexQLX - < " + Quoted(dir));
    EXPECT_EQ(fromDir.status, 2);
    EXPECT_NE(fromDir.err.find("cannot read standard input: it is a directory"), std::string::npos) << fromDir.err;

    // A sparse file one byte past the largest host string: refused by its size, at once.
    const std::string big = dir + "/big";
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The largest length is 2147483647, so 2147483648 is the first one refused. ftruncate sets the
    // size without writing data, so the file takes up almost no disk space.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(2147483648LL)), 0);
    close(fd);
    for (const std::string &arg : {"@" + big, "raw:@" + big}) {
        Outcome run = RunRbhost({"call", "EncodingToHexQLX", arg});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("longer than a host string can be"), std::string::npos) << run.err;
    }
    // The file goes first, because rmdir succeeds only on an empty directory.
    std::remove(big.c_str());
    rmdir(dir.c_str());
}

// Writes to /dev/full fail as on a full disk. Most of these commands print so little that the
// output may sit in a buffer until the last flush, so the exit status has to take that flush into
// account as well. The status is 1, apart from the 2 of bad use.
TEST(Rbhost, EveryCommandReportsAFailedWrite) {
    for (const char *args : {"list", "demo", "call CountOccurancesQLX aa a", "call NativeStringQLX abc",
                             "--show call NativeStringQLX abc", "describe StringANDQLX", "--help", "--version"}) {
        SCOPED_TRACE(args);
        // This redirection is inside the braces that Shell adds, so it overrides the outer
        // /dev/null for standard output and leaves standard error on the pipe.
        Outcome run = Shell(Quoted(RBHOST_PROGRAM) + " " + args + " > /dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("rbhost: cannot write standard output"), std::string::npos) << run.err;
    }
}

// Whole messages are compared here, down to the singular "argument" for a count of one. A near
// miss gets a suggestion in the registered spelling, whatever case was typed, and a name that
// resembles none gets no suggestion.
TEST(Rbhost, MessagesCountArgumentsAndSuggestNames) {
    EXPECT_EQ(RunRbhost({"call", "GetUnicodeMarkersQLX", "1", "2"}).err,
              "rbhost: GetUnicodeMarkersQLX takes 1 argument, not 2\n");
    EXPECT_EQ(RunRbhost({"call", "CountOccurrencesQLX", "a", "b"}).err,
              "rbhost: no function CountOccurrencesQLX; did you mean CountOccurancesQLX?\n");
    Outcome describe = RunRbhost({"describe", "hexstringqlk"});
    EXPECT_EQ(describe.status, 2);
    EXPECT_EQ(describe.err, "rbhost: no function hexstringqlk; did you mean HexstringQLX?\n");
    EXPECT_EQ(RunRbhost({"call", "Frobnicate"}).err, "rbhost: no function Frobnicate\n");
}

TEST(Rbhost, TextPrefixTakesSyntaxLiterallyAndRawTagsBytesAsTheyAre) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    };
    // E9 is é in Latin-1 but an unfinished sequence in UTF-8, so the one file shows both readings:
    // raw: keeps the byte and tags it, and latin1: alone tries to decode it as UTF-8.
    const std::string latin1 = TempFile("caf\xE9");
    // text: ends the reading of prefixes, so whatever follows it is literal, even a second text:.
    // An encoding may still stand before it, as in utf16:text:-, which converts the hyphen itself.
    // With latin1:raw: the byte E9 is taken as Latin-1 and comes out as C3 A9, so "café" has 5
    // bytes.
    const Case cases[] = {
        // Standard input is empty: had it been read, the replacement would be too.
        {{"call", "RemoveHTMLTagsWithQLX", "a<br>b", "text:-"}, "", "a--b"},
        {{"call", "NativeStringQLX", "text:nil"}, "", "nil"},
        {{"call", "NativeStringQLX", "text:@x"}, "", "@x"},
        {{"call", "NativeStringQLX", "text:hex:41"}, "", "hex:41"},
        {{"call", "NativeStringQLX", "text:text:"}, "", "text:"},
        {{"--show", "call", "UnicodeStringQLX", "utf16:text:-"}, "", "UTF16, 2 bytes\n" + Hex(Units16({'-'})) + "\n"},
        {{"--show", "call", "NativeStringQLX", "latin1:raw:@" + latin1}, "", "UTF8, 5 bytes\n63 61 66 C3 A9\n"},
        {{"--show", "call", "NativeStringQLX", "latin1:raw:-"}, "\xE9", "UTF8, 2 bytes\nC3 A9\n"},
        {{"--show", "call", "EncodingToHexQLX", "raw:-"}, "\xFF", "ASCII, 2 bytes\n46 46\n"},  // tagged UTF-8, unchecked
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome run = RunRbhost(c.args, c.input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    // raw: says how to take bytes that are read from somewhere, so it is refused before a literal
    // word.
    Outcome notSource = RunRbhost({"call", "NativeStringQLX", "raw:abc"});
    EXPECT_EQ(notSource.status, 2);
    EXPECT_NE(notSource.err.find("raw: goes before @PATH or -"), std::string::npos);

    // The Latin-1 file read as UTF-8 and converted: the é is lost, and rbhost says so.
    Outcome lossy = RunRbhost({"call", "EncodingToHexQLX", "latin1:@" + latin1});
    EXPECT_EQ(lossy.status, 0);
    // 3F is the question mark that took the place of the malformed byte E9.
    EXPECT_EQ(lossy.out, "6361663F");
    EXPECT_NE(lossy.err.find("the bytes are not UTF-8, so the conversion to WindowsLatin1"), std::string::npos)
        << lossy.err;
    Outcome unheld = RunRbhost({"call", "EncodingToHexQLX", "latin1:\xE2\x82\xAC\xE2\x88\x86"});
    EXPECT_EQ(unheld.out, "803F");  // the euro sign is in Windows-1252, the increment sign is not
    // This input is valid UTF-8, so the note speaks of lost characters and not of bytes that are
    // not UTF-8.
    EXPECT_NE(unheld.err.find("the conversion to WindowsLatin1 lost characters"), std::string::npos) << unheld.err;
    // The same conversion with nothing lost says nothing.
    EXPECT_EQ(RunRbhost({"call", "EncodingToHexQLX", "latin1:caf\xC3\xA9"}).err, "");
    std::remove(latin1.c_str());
}

// All lines of a script run in one process, so state inside the plug-in and the $ names carry over
// from one line to the next. The script also mixes in what the reader has to cope with: a comment,
// a blank line, a CR LF ending, both kinds of quotes, escapes, and a last line without a line
// break.
TEST(Rbhost, RunKeepsOnePluginAcrossTheLinesOfAScript) {
    const std::string script =
        "# what outlasts a call\n"
        "EncodingToQuotedPrintableQLX \"aaaaaaaaaaaa\" 10\n"
        "\n"
        "EncodingToQuotedPrintableQLX 'aaaaaaaaaaaa' 0\r\n"
        "$s = secret\n"
        "ClearStringContentQLX $s\n"
        "EncodingToHexQLX $s\n"
        "CountOccurancesQLX \"a b\\ta\" a\n"
        "IsASCIIStringQLX \"\\x80\"\n"
        "NativeStringQLX nil\n"
        "NativeStringQLX hex:\n"
        "$n = utf16:nil\n"
        "RandomBytesStringQLX 8\n"
        "RandomBytesStringQLX 8";
    const std::string path = TempFile(script);
    Outcome run = RunRbhost({"run", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // With length 10 the encoder puts eight letters before the first soft break: 8 + 3 + 4 + 3 =
    // 18 bytes. The second call passes 0 and breaks at the same place, which shows that the 10 was
    // kept. ClearStringContentQLX changes $s itself, so the later hex call sees six zero bytes and
    // prints twelve zeros.
    const std::string expected =
        "ASCII, 18 bytes: 61 61 61 61 61 61 61 61 3D 0D 0A 61 61 61 61 3D 0D 0A\n"
        "ASCII, 18 bytes: 61 61 61 61 61 61 61 61 3D 0D 0A 61 61 61 61 3D 0D 0A\n"  // the 10 of the line before
        "$s = UTF8, 6 bytes: 73 65 63 72 65 74\n"
        "no result; s after the call = UTF8, 6 bytes: 00 00 00 00 00 00\n"
        "ASCII, 12 bytes: 30 30 30 30 30 30 30 30 30 30 30 30\n"
        "2\n"
        "false\n"
        "nil\n"
        "UTF8, 0 bytes\n"
        "$n = UTF16, 6 bytes: " + Hex(Units16({'n', 'i', 'l'})) + "\n";
    // An assertion that ends the test, because the next step cuts the output at this length and
    // that makes sense only if the first part is as expected.
    ASSERT_EQ(run.out.substr(0, expected.size()), expected);
    // The random sequence goes on: two draws in one process differ.
    const std::string draws = run.out.substr(expected.size());
    const size_t newline = draws.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(draws.rfind("Unknown, 8 bytes: ", 0), 0u);
    EXPECT_NE(draws.substr(0, newline + 1), draws.substr(newline + 1));

    Outcome fromInput = RunRbhost({"run", "-"}, "CountOccurancesQLX aaaa aa\n");
    EXPECT_EQ(fromInput.out, "2\n");
    std::remove(path.c_str());
}

TEST(Rbhost, AFailingScriptLineIsNumberedAndStopsUnlessToldToGoOn) {
    const std::string script =
        "CountOccurancesQLX aa a\n"
        "NoSuchQLX x\n"
        "StrCompBytesQLX \"abc\n"
        "NativeStringQLX $missing\n"
        "CountOccurancesQLX - a\n"
        "$1x = a\n"
        "CountOccurancesQLX aaa a\n";
    Outcome stops = RunRbhost({"run", "-"}, script);
    EXPECT_EQ(stops.status, 2);
    EXPECT_EQ(stops.out, "2\n");
    EXPECT_EQ(stops.err, "rbhost: line 2: no function NoSuchQLX\n");

    Outcome goesOn = RunRbhost({"run", "--keep-going", "-"}, script);
    // The failures still decide the status, although the last line succeeded.
    EXPECT_EQ(goesOn.status, 2);
    // With --keep-going the results carry line numbers, so they can be matched with the messages
    // on the other stream. Without it, as above, the output has none.
    EXPECT_EQ(goesOn.out, "line 1: 2\nline 7: 3\n");
    const char *lines[] = {"rbhost: line 2: ", "rbhost: line 3: a \" is not closed", "rbhost: line 4: ",
                           "rbhost: line 5: ", "rbhost: line 6: "};
    // Each search starts where the last message was found, so the messages must come in the order
    // of the lines. Once one is missing, at is npos and the remaining searches fail too.
    size_t at = 0;
    for (const char *line : lines) {
        at = goesOn.err.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << goesOn.err;
    }
    EXPECT_EQ(RunRbhost({"run"}).status, 2);
    EXPECT_EQ(RunRbhost({"run", "/nonexistent/script"}).status, 2);
}

// ClearStringContentQLX works on its argument in place and returns nothing, so --show prints the
// argument afterwards: as long as "secret", but all zeros. Without --show there is nothing to
// print.
TEST(Rbhost, ShowPrintsTheArgumentOfAFunctionWithoutResult) {
    Outcome run = RunRbhost({"--show", "call", "ClearStringContentQLX", "secret"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "no result; s after the call:\nUTF8, 6 bytes\n00 00 00 00 00 00\n");
    EXPECT_EQ(RunRbhost({"call", "ClearStringContentQLX", "secret"}).out, "");
}

TEST(Rbhost, VersionAndAPluginNamedByTheEnvironment) {
    Outcome version = RunRbhost({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("interface version 9\n"), std::string::npos) << version.out;
    // The expected name comes from Kernels() in the test's own process, so the check does not
    // depend on which processor runs it. It does rely on rbhost making the same choice on the same
    // machine.
    EXPECT_NE(version.out.find(std::string("kernels chosen on this processor: ") + Kernels().name + " ("), std::string::npos)
        << version.out;

    // A copy of rbhost with no plug-in beside it.
#ifdef RBHOST_THROUGH_EMULATOR
    GTEST_SKIP() << "rbhost starts through an emulator's launcher here, which a copy does not take along";
#endif
    const std::string dir = TempDir();
    const std::string copy = dir + "/rbhost";
    // The copy stands alone in a new directory, so the plug-in cannot be found next to it. The
    // cases below then show the error that names the variable, the variable at work, and --plugin
    // overriding a variable that points nowhere.
    ASSERT_EQ(Shell("cp " + Quoted(RBHOST_PROGRAM) + " " + Quoted(copy)).status, 0);
    Outcome missing = Shell(Quoted(copy) + " list");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("RBSTRINGS_PLUGIN"), std::string::npos) << missing.err;
    EXPECT_EQ(Shell("RBSTRINGS_PLUGIN=" + Quoted(RBSTRINGS_PLUGIN) + " " + Quoted(copy) + " list").status, 0);
    // --plugin comes first.
    EXPECT_EQ(Shell("RBSTRINGS_PLUGIN=/nonexistent.so " + Quoted(copy) + " --plugin " + Quoted(RBSTRINGS_PLUGIN) +
                    " call CountOccurancesQLX aa a")
                  .status,
              0);
    std::remove(copy.c_str());
    rmdir(dir.c_str());
}

TEST(Rbhost, TheReferenceCoversEveryDeclarationAndTheReadmeHoldsIt) {
    // The counts have to agree before the loop, which uses one index for both tables and would
    // otherwise run past the shorter one.
    ASSERT_EQ(static_cast<int>(rbhost::kOverloadCount), MethodTableCount());
    for (int i = 0; i < MethodTableCount(); ++i) {
        EXPECT_STREQ(rbhost::kOverloads[i].declaration, MethodTable()[i].declaration);
    }

    Outcome markdown = RunRbhost({"describe", "--markdown"});
    ASSERT_EQ(markdown.status, 0) << markdown.err;
    // Opened in binary mode so that the comparison with rbhost's output is byte for byte.
    std::ifstream file(std::string(RBSTRINGS_SOURCE_DIR) + "/README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string begin = "<!-- rbhost describe --markdown -->\n";
    const std::string end = "<!-- end of rbhost describe --markdown -->\n";
    const size_t from = readme.find(begin);
    const size_t to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The start marker includes its line break, so the text between the markers begins on the next
    // line and must equal the output exactly. A changed declaration or description fails here
    // until the README is updated.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), markdown.out)
        << "regenerate the README's reference with rbhost describe --markdown";
}

TEST(Rbhost, DescribeGivesParametersModesFailureAndEncoding) {
    struct Case {
        const char *name;
        std::vector<std::string> words;
    };
    // The first name is in lower case on purpose: describe finds it and prints the declared
    // spelling. The parameter names of HexstringQLX end in a space, so a longer word that starts
    // the same way does not count as a match.
    const Case cases[] = {
        {"isasciistringqlx", {"IsASCIIStringQLX(s as string, mode as integer) as boolean", "Modes:",
                              "0  every byte 0x00 to 0x7F", "1  every byte 0x20 to 0x7F", "2  every byte 0x20 to 0xFF",
                              "Failure: false", "Result: a boolean"}},
        {"GetUnicodeMarkersQLX", {"kind", "Result: UTF8"}},
        {"DetectUnicodeMarkersQLX", {"0  no marker", "3  FE FF", "7  FF FE 00 00"}},
        {"HexstringQLX", {"input ", "hexlen ", "linelen ", "linestart ", "lineend ", "spacer ", "filler "}},
        {"ConcatBinaryStringsQLX", {"ConcatBinaryStringsQLX(a as string, b as string) as string", "f "}},
        {"EncodingToURLQLX", {"`+` is left", "Result: ASCII"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = RunRbhost({"describe", c.name});
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string &w : c.words) {
            // The reference marks code with backquotes, which describe leaves out in plain output.
            // An expected text that has them must begin with a single marked character: "`+` is
            // left" becomes "+" from substr(1, 1) and " is left" from substr(3).
            const std::string plain = w.find('`') == std::string::npos ? w : w.substr(1, 1) + w.substr(3);
            EXPECT_NE(run.out.find(plain), std::string::npos) << plain << "\n" << run.out;
        }
        EXPECT_EQ(run.out.find('`'), std::string::npos);
    }
    // The reference needs no plug-in.
    EXPECT_EQ(RunRbhost({"--plugin", "/nonexistent.so", "describe", "StringANDQLX"}).status, 0);
}

// On plain standard output nil and an empty string look the same, since neither writes a byte.
// Plain call therefore reports nil on standard error, while --show and --text print the word nil
// as the result and leave standard error empty. All of them count as success.
TEST(Rbhost, NilIsSaidOnStandardErrorAndShownAsNil) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    // A lone "=" is an escape with nothing after it, and -1 is a marker kind for which the
    // function gives nil.
    const Case cases[] = {
        {{"call", "NativeStringQLX", "nil"}, "", "rbhost: NativeStringQLX gave nil\n"},
        {{"call", "GetUnicodeMarkersQLX", "-1"}, "", "rbhost: GetUnicodeMarkersQLX gave nil\n"},
        {{"call", "DecodingFromQuotedPrintableQLX", "="}, "", "rbhost: DecodingFromQuotedPrintableQLX gave nil\n"},
        {{"--show", "call", "DecodingFromQuotedPrintableQLX", "="}, "nil\n", ""},
        {{"--text", "call", "DecodingFromQuotedPrintableQLX", "="}, "nil\n", ""},
        {{"call", "NativeStringQLX", "hex:"}, "", ""},  // empty is a string, not nil
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        Outcome run = RunRbhost(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Rbhost, TextThatIsNotUtf8GetsANoteUnderEveryPrefix) {
    // The literal is split because a hex escape takes all the hex digits that follow: written
    // together, \xFFb would be one escape and not FF and then the letter b.
    const std::string path = TempFile("a\xFF" "b");
    struct Case {
        std::string arg;
        std::string hex;  // of the string the function got
        bool note;
    };
    // Conversion to Latin-1 or ASCII replaces the byte FF with 3F, while the UTF-8 forms hand it
    // on untouched. The note appears in both cases, since it depends on the input being given as
    // text and not on whether its bytes changed.
    const Case cases[] = {
        {"@" + path, "61FF62", true},  // unchanged, as UTF-8 has no way to replace it
        {"utf8:@" + path, "61FF62", true},
        {"-", "61FF62", true},
        {"utf8:-", "61FF62", true},
        {"UTF8:-", "61FF62", true},
        {"latin1:@" + path, "613F62", true},
        {"ascii:-", "613F62", true},
        {"text:a\xFF" "b", "61FF62", true},
        // Bytes given as bytes are not text to check.
        {"binary:@" + path, "61FF62", false},
        {"raw:@" + path, "61FF62", false},
        {"latin1:raw:-", "61FF62", false},
        {"hex:61FF62", "61FF62", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        // The same three bytes are on standard input for all the cases, though just the forms with
        // a hyphen read them.
        Outcome run = RunRbhost({"call", "EncodingToHexQLX", c.arg}, "a\xFF" "b");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.hex);
        EXPECT_EQ(run.err.find("the bytes are not UTF-8") != std::string::npos, c.note) << run.err;
    }
    std::remove(path.c_str());

    // What is not UTF-8 is what the host's own decoder replaces.
    for (const char *text : {"\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
                             "\xE2\x82", "\x80", "a\xC3", "\xC3\xA9", "\xED\x9F\xBF", "\xF0\x9F\x98\x80",
                             "\xF4\x8F\xBF\xBF", "\xEF\xBB\xBF", ""}) {
        // The list pairs malformed input with its nearest valid neighbours: overlong forms (C0 80,
        // E0 9F BF), a surrogate (ED A0 80) beside ED 9F BF, a value past U+10FFFF (F4 90 80 80)
        // beside F4 8F BF BF, and sequences cut short (E2 82).
        SCOPED_TRACE(Hex(text));
        auto units = devhost::ConvertBytes(text, EncodingUTF8, EncodingUTF32);
        ASSERT_TRUE(units);
        // A malformed sequence becomes U+FFFD on the way to UTF-32 and returns as EF BF BD, so the
        // text differs after the round trip: 80 comes back as three bytes, while C3 A9 comes back
        // unchanged. That makes the host's decoder the judge, with no second UTF-8 checker in the
        // test.
        const bool replaced = devhost::ConvertBytes(*units, EncodingUTF32, EncodingUTF8) != std::string(text);
        Outcome run = RunRbhost({"call", "CountOccurancesQLX", "-", "a"}, text);
        EXPECT_EQ(run.err.find("the bytes are not UTF-8") != std::string::npos, replaced) << run.err;
    }
}

TEST(Rbhost, PrefixesAreReadInAnyCase) {
    struct Case {
        std::string arg;
        std::string shown;
    };
    const Case cases[] = {
        {"Latin1:\xC3\xA9", "WindowsLatin1, 1 byte\nE9\n"},
        {"HEX:41", "UTF8, 1 byte\n41\n"},
        {"UTF16:Hex:" + Hex(Units16({'a'})), "UTF16, 2 bytes\n" + Hex(Units16({'a'})) + "\n"},
        {"MacRoman:HEX:8E", "MacRoman, 1 byte\n8E\n"},
        {"Binary:x", "Unknown, 1 byte\n78\n"},
        {"TEXT:hex:41", "UTF8, 6 bytes\n68 65 78 3A 34 31\n"},
        {"text:Latin1:x", "UTF8, 8 bytes\n4C 61 74 69 6E 31 3A 78\n"},  // literal text stays literal
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        // UnicodeStringQLX would convert; the concatenation keeps the argument's tag and bytes.
        Outcome run = RunRbhost({"--show", "call", "ConcatBinaryStringsQLX", c.arg, "nil"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The concatenation's result is tagged Unknown whatever the argument was, so only the part
        // from the comma on is compared: "WindowsLatin1, 1 byte" is expected as "Unknown, 1 byte",
        // with the same hex row.
        EXPECT_EQ(run.out, "Unknown" + c.shown.substr(c.shown.find(',')));
        // The argument's own tag is checked by assigning it in a script, which prints the name
        // with its encoding. The single quotes keep the argument one word.
        Outcome tag = RunRbhost({"run", "-"}, "$s = '" + c.arg + "'\n");
        EXPECT_EQ(tag.out.substr(0, tag.out.find(',')), "$s = " + c.shown.substr(0, c.shown.find(','))) << tag.err;
    }
}

TEST(Rbhost, ABinaryArgumentOfATextFunctionGetsANote) {
    Outcome html = RunRbhost({"call", "EncodingToHTMLQLX", "binary:abc"});
    EXPECT_EQ(html.status, 0);
    // The untagged bytes are read as UTF-16 in the machine's byte order. The letters ab are 61 62,
    // which make 0x6261 = 25185 on a little-endian machine and 0x6162 = 24930 on a big-endian one.
    // The odd third byte adds nothing to the result.
    EXPECT_EQ(html.out, rbtest::kLittleEndian ? "&#25185;" : "&#24930;");
    EXPECT_NE(html.err.find("rbhost: note: argument 1 (s) of EncodingToHTMLQLX is binary (tagged Unknown)"),
              std::string::npos)
        << html.err;
    EXPECT_EQ(RunRbhost({"call", "EncodingToHexQLX", "binary:abc"}).err, "");  // it works on bytes
    EXPECT_EQ(RunRbhost({"call", "EncodingToHTMLQLX", "utf8:raw:-"}, "abc").err, "");  // tagged as text first

    // A binary result passed on in a script: the note names the argument and the line.
    Outcome chained = RunRbhost({"run", "-"}, "$x = StringXORQLX ab hex:0000\nRemoveHTMLTagsWithQLX a $x\n");
    EXPECT_EQ(chained.status, 0);
    EXPECT_NE(chained.err.find("rbhost: line 2: note: argument 2 (Replacement) of RemoveHTMLTagsWithQLX is binary"),
              std::string::npos)
        << chained.err;

    // Every function whose reference says it converts its text says what binary data gets.
    for (const rbhost::OverloadDoc &o : rbhost::kOverloads) {
        // BinaryArgument goes by name alone while the parameters belong to one overload, so
        // overloads that share a name have to agree on whether they convert text.
        // StrCompCharactersQLX is listed by name and expected to have an entry in any case.
        const std::string declaration = o.declaration;
        const std::string name = declaration.substr(0, declaration.find('('));
        bool converts = false;
        for (const rbhost::ParamDoc &p : o.params) {
            converts |= p.meaning != nullptr && std::string(p.meaning).find("any encoding the host can convert") !=
                                                    std::string::npos;
        }
        EXPECT_EQ(rbhost::BinaryArgument(name) != nullptr, converts || name == "StrCompCharactersQLX") << name;
    }
}

TEST(Rbhost, ScriptsKeepResultsChainCallsAndPrintText) {
    // Results kept in $ names feed later calls: text through the HTML encoder and back, an integer
    // copied from $one to $kind and used as an integer argument, and quoted-printable text through
    // its decoder. The comments in it stand after a command, directly after an argument and alone
    // on an indented line.
    const std::string script =
        "\xEF\xBB\xBF$e = EncodingToHTMLQLX '<b>caf\xC3\xA9</b>'   # the mark before this line is skipped\n"
        "DecodingFromHTMLQLX $e\n"
        "$one = CountOccurancesQLX a#b a#\n"
        "$kind = $one\n"
        "GetUnicodeMarkersQLX $kind # kind 1\n"
        "$q = EncodingToQuotedPrintableQLX \"a\\rb\"\n"
        "DecodingFromQuotedPrintableQLX $q\n"
        "DecodingFromHexQLX 00FF\n"
        "  # a comment alone\n";
    Outcome text = RunRbhost({"run", "--text", "-"}, script);
    EXPECT_EQ(text.status, 0) << text.err;
    // --text quotes a string and escapes what would not be visible, such as U+FEFF, and falls back
    // to hex for 00 FF, which is tagged Unknown. The carriage return in $q is encoded as CR LF,
    // followed by a soft break at the end, and decoding turns the line break into a single LF.
    EXPECT_EQ(text.out,
              "$e = \"&lt;b&gt;caf&eacute;&lt;/b&gt;\"  [UTF8]\n"
              "\"<b>caf\xC3\xA9</b>\"  [UTF8]\n"
              "$one = 1\n"  // a#b is one word: a # within a word is text
              "$kind = 1\n"
              "\"\\u{FEFF}\"  [UTF8]\n"
              "$q = \"a\\r\\nb=\\r\\n\"  [ASCII]\n"
              "\"a\\nb\"  [ASCII]\n"
              "hex 00 FF  [Unknown]\n");
    EXPECT_EQ(text.err, "");
    // Without --text the same kind of chain prints hex on one line: the letter a is 61, whose two
    // digits are the bytes 36 31, and decoding them gives 61 again.
    Outcome hex = RunRbhost({"run", "-"}, "$e = EncodingToHexQLX a\nDecodingFromHexQLX $e\n");
    EXPECT_EQ(hex.out, "$e = ASCII, 2 bytes: 36 31\nUnknown, 1 byte: 61\n");

    struct Bad {
        const char *line;
        const char *error;
    };
    // A kept value has a type and is not converted to suit a parameter. On the command line a bare
    // 2 may serve as the string "2", but an integer held in $n is refused where a string is
    // wanted, and a string in $s where an integer is wanted.
    const Bad bad[] = {
        {"$c = ClearStringContentQLX x", "ClearStringContentQLX has no result to keep in $c"},
        {"$n = CountOccurancesQLX a a\nNativeStringQLX $n", "argument 1 (s) of NativeStringQLX is a string, and $n is an integer"},
        {"$s = a\nGetUnicodeMarkersQLX $s", "argument 1 (kind) of GetUnicodeMarkersQLX is an integer, and $s is a string"},
        {"$t = $u", "nothing is named $u"},
        {"$t =", "$t = takes a string, a $NAME, or a call (NAME ARG...)"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.line);
        Outcome run = RunRbhost({"run", "-"}, b.line);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(b.error), std::string::npos) << run.err;
    }
}

TEST(Rbhost, APluginThatRegistersNothingIsSaidToBeSo) {
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"call", "EncodingToHexQLX", "abc"}, {"list"}, {"demo"}, {"run", "-"}}) {
        // --plugin goes before the command word here; OptionsAfterTheCommandWordAreOptions covers
        // the place after it.
        std::vector<std::string> full = {"--plugin", RBSTRINGS_EMPTY_PLUGIN};
        full.insert(full.end(), args.begin(), args.end());
        SCOPED_TRACE(args[0]);
        Outcome run = RunRbhost(full, "CountOccurancesQLX a a\n");
        // Status 1 and not 2, because the command line itself is in order. The message is the same
        // for all four commands, and nothing reaches standard output before it.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("rbhost: the plug-in ") + RBSTRINGS_EMPTY_PLUGIN + " registered no functions\n");
    }
    // And a misspelt name is matched against what the plug-in registered, never against itself.
    EXPECT_EQ(RunRbhost({"call", "encodingtohexqlk", "a"}).err,
              "rbhost: no function encodingtohexqlk; did you mean EncodingToHexQLX?\n");
}

TEST(Rbhost, AReaderThatGoesAwayEndsWithStatus1) {
    // A mebibyte is more than a pipe normally holds, so rbhost is still writing when the reader
    // leaves. A short result would fit in the pipe and be written without an error.
    const std::string big = TempFile(std::string(1 << 20, 'x'));
    // A pipeline's exit status is that of its last command, here head, so the shell puts rbhost's
    // own status in this file. Its > empties the file first, so the second round does not read the
    // first one's number.
    const std::string status = TempFile("");
    for (const std::string &args : std::vector<std::string>{"call EncodingToHexQLX @" + big,
                                                            "--show call NativeStringQLX @" + big}) {
        SCOPED_TRACE(args);
        // The reader takes one byte and leaves; rbhost's own status is kept in a file.
        Outcome run = Shell("{ " + Quoted(RBHOST_PROGRAM) + " " + args + "; echo $? > " + Quoted(status) +
                            "; } | head -c 1 >/dev/null");
        std::ifstream file(status);
        int code = -1;
        file >> code;
        // 1 means that rbhost saw the write fail and reported it. Had the broken pipe's signal
        // ended it, the shell would have recorded 128 plus the signal number and there would be no
        // message.
        EXPECT_EQ(code, 1);
        EXPECT_NE(run.err.find("rbhost: cannot write standard output: "), std::string::npos) << run.err;
    }
    std::remove(big.c_str());
    std::remove(status.c_str());
}

TEST(Rbhost, OptionsAfterTheCommandWordAreOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // Options may stand before or after the command word, but the function name ends them: --show
    // after it is plain text and encodes as 2D2D73686F77. A lone -- ends them as well. An option
    // that belongs to another command, or two that contradict each other, is refused with status
    // 2.
    const Case cases[] = {
        {{"call", "--show", "EncodingToHexQLX", "a"}, 0, "ASCII, 2 bytes\n36 31\n", ""},
        {{"call", "--plugin", RBSTRINGS_PLUGIN, "--text", "NativeStringQLX", "a"}, 0, "\"a\"  [UTF8]\n", ""},
        {{"run", "--keep-going", "--text", "-"}, 0, "line 1: \"61\"  [ASCII]\n", ""},
        // After the function name every word is an argument.
        {{"call", "EncodingToHexQLX", "--show"}, 0, "2D2D73686F77", ""},
        {{"call", "--", "EncodingToHexQLX", "a"}, 0, "61", ""},
        {{"call", "--bogus", "EncodingToHexQLX", "a"}, 2, "", "rbhost: unknown option --bogus (see rbhost --help)\n"},
        {{"run", "--keep-goin", "-"}, 2, "", "rbhost: unknown option --keep-goin (see rbhost --help)\n"},
        {{"call", "--keep-going", "EncodingToHexQLX", "a"}, 2, "", "rbhost: --keep-going is an option of run\n"},
        {{"call", "--show", "--text", "EncodingToHexQLX", "a"}, 2, "",
         "rbhost: --show and --text are two ways to print a result; give one\n"},
        {{"run", "-", "extra"}, 2, "", "rbhost: run takes one script (a file, or - for standard input)\n"},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const auto &a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        Outcome run = RunRbhost(c.args, "EncodingToHexQLX a\n");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Rbhost, ShowWritesAResultOfAnyLengthInRowsOf16) {
    // Long enough to be written in several pieces, and not a whole number of rows.
    std::string bytes;
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each block by one, so a
    // piece written twice, dropped or swapped with its neighbour changes the output.
    for (size_t i = 0; i < 70001; ++i) bytes += static_cast<char>(i * 7 + i / 256);
    const std::string path = TempFile(bytes);
    std::string expected = "Unknown, 70001 bytes";
    // The separator is written before each byte, so the first one ends the heading's line. 70001
    // is 16 * 4375 + 1, which leaves a last row of one byte.
    for (size_t i = 0; i < bytes.size(); ++i) {
        expected += i % 16 == 0 ? "\n" : " ";
        expected += Hex(bytes.substr(i, 1));
    }
    Outcome run = RunRbhost({"--show", "call", "ConcatBinaryStringsQLX", "raw:@" + path, "nil"});
    EXPECT_EQ(run.status, 0);
    // Compared with == inside EXPECT_TRUE so that a failure prints two sizes and not both strings,
    // which are over 200,000 characters long.
    EXPECT_TRUE(run.out == expected + "\n") << run.out.size() << " bytes, not " << expected.size() + 1;
    Outcome line = RunRbhost({"run", "-"}, "ConcatBinaryStringsQLX raw:@" + path + " nil\n");
    std::string oneLine = expected;
    // A script prints the same bytes on one line, so the row breaks become spaces. The first space
    // after the word "bytes" then becomes a colon and a space: "70001 bytes 00 07" turns into
    // "70001 bytes: 00 07".
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    oneLine.replace(oneLine.find(" ", oneLine.find("bytes")), 1, ": ");
    EXPECT_TRUE(line.out == oneLine + "\n") << line.out.substr(0, 80);
    std::remove(path.c_str());
}

namespace {

// Makes any text one word for the shell. Nothing can be escaped within single quotes, so a quote
// in the text closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A shell command line run as the documentation writes it, with rbhost naming the
// program under test, in dir: its exit status and standard output.
Outcome AsDocumented(const std::string &command, const std::string &dir) {
    // rbhost is defined as a shell function, so a command copied from the documentation runs the
    // program under test with no need of a search path. "$@" passes the arguments on with their
    // spaces and empty words intact.
    const std::string script = "cd " + Quoted(dir) + " && rbhost() { " + Quoted(RBHOST_PROGRAM) + " \"$@\"; }; " + command;
    // The whole script becomes one argument of sh -c, and documented commands contain single
    // quotes of their own, so ShellQuoted is needed here and Quoted would not do. Standard error
    // is dropped, so notes play no part in the comparison.
    return Piped("sh -c " + ShellQuoted(script) + " 2>/dev/null", &Outcome::out);
}

}  // namespace

TEST(Rbhost, EveryFunctionHasExamplesThatPrintWhatTheySay) {
    // A function without an example would go unnoticed in the loop over the examples below, so
    // each one is counted first.
    for (const rbhost::FunctionDoc &f : rbhost::kFunctions) {
        size_t count = 0;
        for (const rbhost::ExampleDoc &e : rbhost::kExamples) count += std::string(e.name) == f.name;
        EXPECT_GE(count, 1u) << f.name;
    }
    const std::string dir = TempDir();
    for (const rbhost::ExampleDoc &e : rbhost::kExamples) {
        SCOPED_TRACE(e.command);
        EXPECT_NE(std::string(e.command).find("rbhost "), std::string::npos);
        EXPECT_NE(std::string(e.command).find(e.name), std::string::npos);  // an example of its own function
        // An example has to be a single line, and its output is compared exactly, including
        // whether it ends with a line break.
        EXPECT_EQ(std::string(e.command).find('\n'), std::string::npos);
        EXPECT_EQ(std::string(e.output).find('\r'), std::string::npos);  // a page would not show it
        Outcome run = AsDocumented(e.command, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, e.output);
    }
    rmdir(dir.c_str());
}

TEST(Rbhost, TheRecipesDoWhatTheySay) {
    std::ifstream file(std::string(RBSTRINGS_SOURCE_DIR) + "/docs/recipes.md", std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // In each ```sh block a line "$ COMMAND" is run, and the lines up to the next command
    // are what it prints (a terminal shows output that ends without a line break as if it
    // had one).
    struct Step {
        std::string command, output;
        size_t line;
    };
    // Filled in the order of the document, which is also the order in which the commands are run.
    std::vector<Step> steps;
    bool inBlock = false;
    size_t number = 0;
    for (size_t i = 0; i < doc.size();) {
        size_t end = doc.find('\n', i);
        // A last line without a line break ends at the end of the text; i then moves past the size
        // and the loop stops.
        if (end == std::string::npos) end = doc.size();
        const std::string line = doc.substr(i, end - i);
        i = end + 1;
        ++number;
        if (line.rfind("```", 0) == 0) {
            // Only a fence that reads exactly ```sh opens a block, and any fence closes an open
            // one. For a block in another language both its fences leave inBlock false, so its
            // content is skipped.
            inBlock = !inBlock && line == "```sh";
        } else if (inBlock && line.rfind("$ ", 0) == 0) {
            steps.push_back({line.substr(2), "", number});
        } else if (inBlock && !steps.empty()) {
            // Lines that come before the document's first command have no step to join and are
            // passed over.
            steps.back().output += line + "\n";
        }
    }
    // Without a minimum, a change in the document's layout that left no step recognised would let
    // the loop below pass with nothing checked.
    ASSERT_GE(steps.size(), 6u);
    // The steps share one directory, so a file made by one recipe is there for the next. Each runs
    // in a shell of its own, so variables and a changed directory do not carry over.
    const std::string dir = TempDir();
    for (const Step &s : steps) {
        SCOPED_TRACE("docs/recipes.md:" + std::to_string(s.line) + ": " + s.command);
        Outcome run = AsDocumented(s.command, dir);
        EXPECT_EQ(run.status, 0);
        // The collected output always ends with a line break, and a string printed by call does
        // not, so the output is accepted with or without its last one.
        EXPECT_TRUE(run.out == s.output || run.out + "\n" == s.output) << run.out;
    }
    // The recipes may leave files behind, so the directory is removed with its contents.
    EXPECT_EQ(Shell("rm -r " + ShellQuoted(dir)).status, 0);
}
