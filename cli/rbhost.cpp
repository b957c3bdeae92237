// rbhost: the development host on the command line. It loads the plug-in, lists what it
// registered, calls one function with arguments read by the declared parameter types,
// runs scripts of calls in one loaded plug-in, describes the functions from the
// reference table, and runs a short tour of the functions. Bad use is one line on
// standard error and exit status 2; output that cannot be written, to a closed pipe too,
// is exit status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/demo_table.h"
#include "cli/example_table.h"
#include "cli/reference_table.h"
#include "devhost/devhost.h"
#include "devhost/program.h"
#include "frame/cpu.h"
#include "frame/host.h"

namespace {

// Also the status of a script in which some line failed, even when --keep-going let later lines
// succeed.
constexpr int kBadUse = 2;

const char kUsage[] =
    "usage: rbhost [--plugin PATH] [--show | --text] COMMAND ...\n"
    "\n"
    "Loads the rbstrings plug-in as the REALbasic host would and drives it.\n"
    "\n"
    "commands:\n"
    "  list                 the registered declarations, in registration order\n"
    "  call NAME ARG...     call one function; a string result is written as its raw\n"
    "                       bytes (nothing for nil, and \"NAME gave nil\" on standard\n"
    "                       error), an integer or boolean as one line\n"
    "  run [--keep-going] SCRIPT\n"
    "                       run a file of calls (- for standard input) in one loaded\n"
    "                       plug-in, printing each result on one line as --show does\n"
    "                       (or as --text does)\n"
    "  describe NAME        what a function's parameters mean, its modes or kinds, its\n"
    "                       failure value, its result's encoding, and examples\n"
    "                       (describe --markdown: all of them, as the README's reference)\n"
    "  demo                 a short tour of every registered function\n"
    "\n"
    "options (before the command, or after it before its first operand; -- ends them):\n"
    "  --plugin PATH        load this plug-in file; else the file that RBSTRINGS_PLUGIN\n"
    "                       names, else ../plugin/rbstrings.so beside this program\n"
    "  --show               print a string result's encoding, byte length and bytes in\n"
    "                       hex (or nil) instead of its bytes, and for a function without\n"
    "                       a result its string argument after the call\n"
    "  --text               the same, with a string shown as text in quotes (\\n-style\n"
    "                       escapes) and its encoding in brackets; binary data in hex\n"
    "  --keep-going         for run: go on after a failing line, and begin each line of\n"
    "                       output with the number of its script line\n"
    "  --version            rbhost's version and the plug-in interface version\n"
    "  --help               this text\n"
    "\n"
    "The overload is chosen by NAME (any case) and the number of ARGs; a missing trailing\n"
    "argument takes its declared default. Each ARG is read by its parameter's type:\n"
    "  integer              a decimal number, optionally negative, within 32 bits\n"
    "  boolean              true or false\n"
    "  string               one of\n"
    "    nil                the nil string\n"
    "    -                  the bytes of standard input\n"
    "    @PATH              the bytes of a file\n"
    "    hex:4142           the bytes written in hex (blanks between pairs allowed)\n"
    "    text:TEXT          TEXT as written, even if it looks like a form here\n"
    "                       (text:- text:nil text:@x text:hex:41)\n"
    "    anything else      the UTF-8 text as written (so 2 is the text \"2\")\n"
    "  A string is tagged UTF-8 unless an encoding prefix comes first:\n"
    "    utf8: utf16: utf32: macroman: latin1: (WindowsLatin1) ascii: binary: (Unknown)\n"
    "  Prefixes may be written in any case (Latin1:, HEX:). The encoding prefix converts\n"
    "  the text (or the file or standard input, read as UTF-8) into that encoding and tags\n"
    "  it; binary: tags the bytes Unknown without converting. When the text is not UTF-8,\n"
    "  or the conversion cannot keep every character ('?' or U+FFFD takes its place),\n"
    "  rbhost says so on standard error and goes on; so it does when a function that\n"
    "  converts its argument as text is given binary (Unknown) bytes.\n"
    "  Before hex: a prefix only tags the bytes, as they are (utf16:hex:3DD8 is one lone\n"
    "  surrogate), and so before raw:@PATH and raw:- (latin1:raw:@page.txt tags a\n"
    "  Latin-1 file's bytes WindowsLatin1). With a prefix, nil is the text \"nil\" (utf8:nil).\n"
    "\n"
    "A script has one call a line, NAME ARG... as for call; words are split at blanks,\n"
    "'...' keeps a word's text as it is and \"...\" too but for \\\\ \\\" \\n \\r \\t \\xHH,\n"
    "and a # that begins a word begins a comment. A line $NAME = NAME ARG... keeps the\n"
    "call's result under a name, $NAME = ARG a string (or $NAME = $OTHER what another\n"
    "name holds), and $NAME as a later argument passes that very value (so\n"
    "ClearStringContentQLX's zeros show in the next call). Blank lines are skipped, and\n"
    "so is a UTF-8 byte-order mark at the start. A failing line is reported with its\n"
    "number on standard error; the script stops there unless --keep-going is given.\n"
    "\n"
    "examples:\n"
    "  rbhost call StrCompBytesQLX hex:E9 hex:C3A9        prints 1\n"
    "  rbhost call StrCompCharactersQLX utf16:\xC3\xA9 \xC3\xA9         prints 0\n"
    "  rbhost call CountOccurancesQLX aaaa aa             prints 2\n"
    "  rbhost --show call UnicodeStringQLX caf\xC3\xA9           shows UTF16, 8 bytes, and the hex\n"
    "  rbhost call EncodingToHTMLQLX @page.txt > page.html\n"
    "  rbhost call RemoveHTMLTagsWithQLX '<br>' text:-     prints --\n"
    "  rbhost describe IsASCIIStringQLX\n"
    "\n"
    "Exit status: 0 after a call (whatever its result, nil too), 1 when the output cannot\n"
    "be written (a reader that went away included) or the plug-in registered no\n"
    "functions, 2 for bad use (unknown command, option or function, wrong number of\n"
    "arguments, bad hex, integer or boolean, unreadable file or directory, plug-in that\n"
    "cannot be loaded, a failing line of a script).\n";

// Gives back the exit status so that a caller can end with return Fail(...). The message is passed
// as an argument, not as the format, because it often quotes the user's own words and those may
// hold percent signs.
int Fail(const std::string &message) {
    std::fprintf(stderr, "rbhost: %s\n", message.c_str());
    return kBadUse;
}

// A string argument as read from the command line.
struct StringArg {
    bool isNil = false;
    bool notUtf8 = false;
    bool lossy = false;
    std::string bytes;
    uint32_t encoding = EncodingUTF8;
};

struct Prefix {
    const char *text;
    uint32_t encoding;
};
// Matched with case, so UTF8:x is plain text. Since each entry ends in its own colon, none is the
// beginning of another and their order does not matter.
constexpr Prefix kPrefixes[] = {
    {"utf8:", EncodingUTF8},         {"utf16:", EncodingUTF16}, {"utf32:", EncodingUTF32},
    {"macroman:", EncodingMacRoman}, {"latin1:", EncodingWindowsLatin1}, {"ascii:", EncodingASCII},
    {"binary:", EncodingUnknown},
};
static_assert(sizeof kPrefixes / sizeof kPrefixes[0] == 7, "one prefix per encoding code");

// The host reads its own records; the plug-in's accessors are not linked into rbhost.
uint32_t Tag(HostString s) { return devhost::IsLive(s) ? s->encoding : 0; }

// A string shorter than the prefix simply compares unequal, because substr stops at the end of s.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Collects digits in pairs, with high holding the first digit of a pair, or -1 between pairs. "41
// 42" gives the bytes 0x41 and 0x42; "4 1" is refused because a blank may not split a pair. Empty
// text succeeds with no bytes. After a failure, the pairs read so far remain in *bytes.
bool ParseHex(std::string_view text, std::string *bytes) {
    int high = -1;
    for (char c : text) {
        if ((c == ' ' || c == '\t') && high < 0) continue;
        int v = HexValue(c);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes->push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    // A digit still held here means an odd count, as in "414".
    return high < 0;
}

// Levenshtein distance, ignoring case: enough to catch a misspelt function name.
size_t Distance(std::string_view a, std::string_view b) {
    // Folds ASCII letters only; other bytes must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // One row of the edit table is enough: before round i it holds the distances from the first
    // i-1 characters of a to each prefix of b, and the round overwrites it from left to right. The
    // starting row is the cost of building each prefix of b from nothing.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The upper-left neighbour has to be saved before its cell is overwritten, as the next
        // column still needs the old value.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            // The cheapest of changing or keeping a character, dropping one of a, and adding one
            // of b. For "abd" against "abc" the last cell is min(0 + 1, 1 + 1, 1 + 1) = 1.
            row[j] = std::min({change, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean NAME?" for the nearest other name within a few edits, else "". A call
// looks among what the plug-in registered, describe among the reference's names.
std::string Suggestion(std::string_view name, bool registered) {
    std::vector<std::string_view> names;
    if (registered) {
        for (const devhost::Declaration &d : devhost::Registrations()) names.push_back(d.name);
    } else {
        for (const rbhost::FunctionDoc &f : rbhost::kFunctions) names.push_back(f.name);
    }
    std::string_view best;
    size_t bestDistance = 4;
    for (std::string_view candidate : names) {
        size_t d = Distance(name, candidate);
        if (d > 0 && d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best.empty() ? std::string() : "; did you mean " + std::string(best) + "?";
}

std::string EncodingText(uint32_t encoding) {
    // A code without a name is shown as a number instead, "0x" and eight hex digits, which with
    // the closing zero takes 11 of the 16 characters.
    if (const char *name = devhost::EncodingName(encoding)) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(encoding));
    return text;
}

// A source of bytes that fails cleanly: a directory is refused, and a size beyond a host
// string's is refused before anything is read (a regular file by its size, anything else
// as soon as it passes the limit).
bool ReadAll(int fd, const std::string &what, std::string *bytes, std::string *error) {
    // Host string lengths are int32_t, so this is 2147483647 bytes.
    constexpr size_t kLimit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    struct stat st;
    // A failing fstat is not an error by itself: the loop below then finds out whether the
    // descriptor can be read, and still keeps to the limit.
    if (fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = "cannot read " + what + ": it is a directory";
            return false;
        }
        // Saves reading a huge file just to refuse it. The check in the loop is needed all the
        // same, for pipes and for a file that grows while it is read.
        if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > kLimit) {
            *error = what + " is longer than a host string can be (" + std::to_string(kLimit) + " bytes)";
            return false;
        }
    }
    char chunk[65536];
    while (true) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any byte came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read " + what + ": " + std::strerror(errno);
            return false;
        }
        // Zero bytes means the end of the input, the one way to succeed.
        if (n == 0) return true;
        // Comparing with the room left, rather than adding first, cannot overflow. It relies on
        // *bytes never being above the limit, which holds because the callers pass an empty string
        // and this check comes before each append.
        if (static_cast<size_t>(n) > kLimit - bytes->size()) {
            *error = what + " is longer than a host string can be (" + std::to_string(kLimit) + " bytes)";
            return false;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
}

// Standard input is read once; a second "-" gets the same bytes. Unset while a script is
// read from standard input, which then holds nothing else.
bool gStandardInputFree = true;

bool StandardInput(std::string *bytes, std::string *error) {
    // Both outcomes are remembered. An engaged optional holding no bytes means an empty input that
    // has been read, so it is not read again; a failure is kept as its message and repeated to
    // later callers.
    static std::optional<std::string> input;
    static std::string failure;
    // Tested ahead of the remembered bytes, which by then are the script itself: without this a
    // "-" in a script would quietly pass the script's own text as an argument.
    if (!gStandardInputFree) {
        *error = "standard input holds the script; give the bytes as @PATH instead";
        return false;
    }
    if (!input && failure.empty()) {
        // Read into a local first, so that bytes gathered before a failure are never taken for the
        // whole input.
        std::string read;
        if (ReadAll(STDIN_FILENO, "standard input", &read, &failure)) input = std::move(read);
    }
    if (!input) {
        *error = failure;
        return false;
    }
    *bytes = *input;
    return true;
}

bool ReadFile(const std::string &path, std::string *bytes, std::string *error) {
    int fd = devhost::program::OpenForReading(path);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ReadAll(fd, path, bytes, error);
    close(fd);
    return ok;
}

// What a script keeps under a name ($NAME): a string (which the script owns), an integer
// or a boolean.
using NamedValues = std::map<std::string, devhost::Value>;

// Removes prefix from the start of *text, in any case; false if it is not there.
bool TakePrefix(std::string_view *text, std::string_view prefix) {
    if (text->size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = (*text)[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != prefix[i]) return false;
    }
    text->remove_prefix(prefix.size());
    return true;
}

// Whether bytes are well-formed UTF-8 as the host reads it: no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (len == 0 || n - i < len) return false;
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        const unsigned char c = p[i + 1];
        const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        if (c < low || c > high) return false;
        for (size_t k = 2; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

// Reads one string argument:
//   [ENCODING:] then hex:DIGITS | raw:@PATH | raw:- | text:TEXT | nil | - | @PATH | TEXT
// with every prefix in any case. hex: and raw: give bytes as they are, tagged with the
// encoding; the others give UTF-8 text converted into it, and binary: the bytes as they
// are, tagged Unknown. For text, out->notUtf8 is set when it was not UTF-8 (and so passed
// unchanged into UTF-8, or with '?' or U+FFFD into another encoding), and out->lossy when
// the conversion could not keep every character.
bool ParseString(std::string_view text, StringArg *out, std::string *error) {
    std::optional<uint32_t> tag;
    for (const Prefix &p : kPrefixes) {
        if (TakePrefix(&text, p.text)) {
            tag = p.encoding;
            break;
        }
    }
    const uint32_t encoding = tag.value_or(EncodingUTF8);
    out->encoding = encoding;
    std::string bytes;
    if (TakePrefix(&text, "hex:")) {
        if (!ParseHex(text, &out->bytes)) {
            *error = "bad hex '" + std::string(text) + "'";
            return false;
        }
        return true;
    }
    if (TakePrefix(&text, "raw:")) {
        if (text == "-") return StandardInput(&out->bytes, error);
        if (StartsWith(text, "@")) return ReadFile(std::string(text.substr(1)), &out->bytes, error);
        *error = "raw: goes before @PATH or - (for bytes written out, use hex:)";
        return false;
    }
    if (TakePrefix(&text, "text:")) {
        bytes = std::string(text);
    } else if (text == "nil" && !tag) {
        out->isNil = true;
        return true;
    } else if (text == "-") {
        if (!StandardInput(&bytes, error)) return false;
    } else if (StartsWith(text, "@")) {
        if (!ReadFile(std::string(text.substr(1)), &bytes, error)) return false;
    } else {
        bytes = std::string(text);
    }
    if (encoding == EncodingUnknown) {
        out->bytes = std::move(bytes);
        return true;
    }
    out->notUtf8 = !IsUtf8(bytes);
    if (encoding == EncodingUTF8) {
        out->bytes = std::move(bytes);
        return true;
    }
    if (encoding == EncodingUTF32 && bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 4) {
        *error = "argument longer than a host string can be once converted";
        return false;
    }
    std::optional<std::string> converted = devhost::ConvertBytes(bytes, EncodingUTF8, encoding);
    out->bytes = converted ? *converted : bytes;
    if (out->bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        *error = "argument longer than a host string can be once converted";
        return false;
    }
    // Text that does not come back as it went in lost characters on the way: '?' or
    // U+FFFD took their place.
    if (!out->notUtf8) out->lossy = devhost::ConvertBytes(out->bytes, encoding, EncodingUTF8) != bytes;
    return true;
}

// The note for a string argument that did not reach the function as the text written.
std::optional<std::string> ArgumentNote(const std::string &where, const StringArg &a) {
    const std::string target = EncodingText(a.encoding);
    if (a.notUtf8 && a.encoding == EncodingUTF8) {
        return where + ": the bytes are not UTF-8 and pass as they are, tagged UTF8 (binary: tags bytes Unknown, "
                       "and ENC:raw: tags them with another encoding)";
    }
    if (a.notUtf8) {
        return where + ": the bytes are not UTF-8, so the conversion to " + target +
               " put '?' or U+FFFD in place of what it could not read (ENC:raw: tags bytes as they are)";
    }
    if (a.lossy) return where + ": the conversion to " + target + " lost characters ('?' or U+FFFD took their place)";
    return std::nullopt;
}

bool ParseInteger(std::string_view text, int32_t *value) {
    // Twelve characters hold a sign and the ten digits of 2147483648 with one to spare, and keep
    // the sum below far inside 64 bits. Longer text is refused even if its extra characters are
    // leading zeros.
    if (text.empty() || text.size() > 12) return false;
    // The comparison counts as 1 or 0, which skips a sign if there is one; a sign with no digit
    // after it is refused next.
    size_t i = text[0] == '-' || text[0] == '+';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    // The magnitude is held in 64 bits because 2147483648 does not fit in 32, while its negative
    // does and must be accepted.
    if (text[0] == '-') v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Case is ignored for ASCII letters, so TRUE is accepted; 1, yes and empty text are not. *value is
// written only on success.
bool ParseBoolean(std::string_view text, bool *value) {
    std::string lower;
    for (char c : text) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != "true" && lower != "false") return false;
    *value = lower == "true";
    return true;
}

// The host strings made for a call, released however the call ends.
struct MadeStrings {
    // Holds the strings this object must release and no others: a script's named strings never
    // enter a call's list. Hand the object on by pointer, since a copy would release the same
    // strings a second time.
    std::vector<HostString> strings;
    ~MadeStrings() {
        for (HostString s : strings) devhost::Release(s);
    }
};

std::string Plain(const char *text);

const char *TypeText(devhost::Type type) {
    switch (type) {
        case devhost::Type::String: return "a string";
        case devhost::Type::Integer: return "an integer";
        case devhost::Type::Boolean: return "a boolean";
        case devhost::Type::None: break;
    }
    return "nothing";
}

// The declaration that name and the argument count choose, and the arguments read by its
// parameter types; false with a message on bad use. In a script, named values ($NAME)
// are passed as they are kept, a string as the very host string the script keeps. A note
// for each argument that did not reach the function as written goes to *notes.
bool PrepareCall(const std::string &name, const std::vector<std::string> &texts, const devhost::Declaration **chosen,
                 std::vector<devhost::Value> *values, MadeStrings *made, std::string *error,
                 const NamedValues *named = nullptr, std::vector<std::string> *notes = nullptr) {
    const devhost::Declaration *d = devhost::FindOverload(name, texts.size(), error);
    if (d == nullptr) {
        if (error->rfind("no function ", 0) == 0) *error += Suggestion(name, true);
        return false;
    }
    const char *binary = rbhost::BinaryArgument(d->name);
    for (size_t i = 0; i < texts.size(); ++i) {
        const devhost::Param &p = d->params[i];
        const std::string where = "argument " + std::to_string(i + 1) + " (" + p.name + ") of " + d->name;
        if (named != nullptr && StartsWith(texts[i], "$")) {
            auto it = named->find(texts[i].substr(1));
            if (it == named->end()) {
                *error = where + ": nothing is named " + texts[i];
                return false;
            }
            if (p.type != it->second.type) {
                *error = where + " is " + TypeText(p.type) + ", and " + texts[i] + " is " + TypeText(it->second.type);
                return false;
            }
            values->push_back(it->second);
            continue;
        }
        switch (p.type) {
            case devhost::Type::String: {
                StringArg a;
                std::string why;
                if (!ParseString(texts[i], &a, &why)) {
                    *error = where + ": " + why;
                    return false;
                }
                if (auto note = ArgumentNote(where, a); note && notes) notes->push_back(*note);
                HostString s = a.isNil ? nullptr : devhost::NewString(a.bytes, a.encoding);
                if (s) made->strings.push_back(s);
                values->push_back(devhost::Str(s));
                break;
            }
            case devhost::Type::Integer: {
                int32_t v = 0;
                if (!ParseInteger(texts[i], &v)) {
                    *error = where + " must be a 32-bit decimal integer, not '" + texts[i] + "'";
                    return false;
                }
                values->push_back(devhost::Int(v));
                break;
            }
            case devhost::Type::Boolean: {
                bool v = false;
                if (!ParseBoolean(texts[i], &v)) {
                    *error = where + " must be true or false, not '" + texts[i] + "'";
                    return false;
                }
                values->push_back(devhost::Bool(v));
                break;
            }
            case devhost::Type::None: break;
        }
    }
    // A binary string that a function converts as text is read as if its bytes were that
    // text already, which is seldom what was meant.
    for (size_t i = 0; binary != nullptr && notes != nullptr && i < values->size(); ++i) {
        const devhost::Value &v = (*values)[i];
        if (v.type == devhost::Type::String && v.s != nullptr && Tag(v.s) == EncodingUnknown) {
            notes->push_back("argument " + std::to_string(i + 1) + " (" + d->params[i].name + ") of " + d->name +
                             " is binary (tagged Unknown), and " + d->name + " converts it as text: " + Plain(binary) +
                             " (ENC:raw: or ENC:hex: tags bytes as text)");
        }
    }
    *chosen = d;
    return true;
}

// ---- Output -------------------------------------------------------------------------

// The first failed write of standard output, remembered so that a long result stops
// being written at once and the command ends with status 1 and the reason.
int gWriteError = 0;

bool Put(const void *data, size_t n) {
    if (gWriteError != 0) return false;
    if (n != 0 && std::fwrite(data, 1, n, stdout) != n) {
        gWriteError = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool Put(std::string_view text) { return Put(text.data(), text.size()); }

// Bytes in hex, pairs between blanks, and in rows of 16 unless on one line. Written a
// piece at a time: a result of any length needs no rendering of its own in memory.
void PutHex(const unsigned char *bytes, size_t n, bool rows) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char piece[3 * 16 * 1024];
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) piece[used++] = rows && i % 16 == 0 ? '\n' : ' ';
        piece[used++] = kDigits[bytes[i] >> 4];
        piece[used++] = kDigits[bytes[i] & 15];
        if (used > sizeof piece - 3) {
            if (!Put(piece, used)) return;
            used = 0;
        }
    }
    Put(piece, used);
}

// How string results are written: as their bytes (call), as encoding, length and hex
// (--show, and run), or as text in quotes (--text).
enum class Form { Bytes, Hex, Text };

std::string ShownResult(HostString s, size_t hexLimit);

// "UTF8, 3 bytes" and the bytes in hex, 16 to a row; or "nil". On one line (for scripts)
// the hex follows a colon.
void PutString(HostString s, Form form, bool oneLine) {
    if (s == nullptr) {
        Put("nil");
        return;
    }
    if (form == Form::Text) {
        Put(ShownResult(s, std::numeric_limits<size_t>::max()));
        return;
    }
    const size_t n = static_cast<size_t>(s->length);
    Put(EncodingText(Tag(s)) + ", " + std::to_string(n) + (n == 1 ? " byte" : " bytes"));
    if (n == 0) return;
    Put(oneLine ? ": " : "\n");
    PutHex(s->storage + 1, n, !oneLine);
}

// What a call gave, for --show, --text and scripts. A function without a result works on
// its argument in place, so the argument is shown as it is after the call.
void PutOutcome(const devhost::Declaration &d, const devhost::Value &result, const std::vector<devhost::Value> &values,
                Form form, bool oneLine) {
    switch (d.result) {
        case devhost::Type::String: PutString(result.s, form, oneLine); return;
        case devhost::Type::Integer: Put(std::to_string(result.i)); return;
        case devhost::Type::Boolean: Put(result.b ? "true" : "false"); return;
        case devhost::Type::None: break;
    }
    Put("no result");
    for (size_t k = 0; k < values.size() && k < d.params.size(); ++k) {
        if (values[k].type != devhost::Type::String) continue;
        Put("; " + d.params[k].name + " after the call" + (oneLine || form == Form::Text ? " = " : ":\n"));
        PutString(values[k].s, form, oneLine);
    }
}

// Standard output, checked: a write that failed is an error of every command.
int Finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || gWriteError != 0) {
        std::fprintf(stderr, "rbhost: cannot write standard output: %s\n",
                     std::strerror(gWriteError != 0 ? gWriteError : errno));
        return 1;
    }
    return status;
}

void PrintNotes(const std::vector<std::string> &notes, const std::string &where = "") {
    std::fflush(stdout);  // in order with the output they are about, where both go to one place
    for (const std::string &n : notes) std::fprintf(stderr, "rbhost: %snote: %s\n", where.c_str(), n.c_str());
}

int CommandCall(const std::vector<std::string> &rest, Form form) {
    if (rest.empty()) return Fail("call needs a function name (see rbhost --help)");
    std::vector<std::string> texts(rest.begin() + 1, rest.end());
    const devhost::Declaration *d = nullptr;
    std::vector<devhost::Value> values;
    MadeStrings made;
    std::string error;
    std::vector<std::string> notes;
    if (!PrepareCall(rest[0], texts, &d, &values, &made, &error, nullptr, &notes)) return Fail(error);
    PrintNotes(notes);
    devhost::Value result;
    if (!devhost::Call(d->name, values, &result, &error)) return Fail(error);
    if (form != Form::Bytes) {
        PutOutcome(*d, result, values, form, false);
        Put("\n");
    } else if (d->result == devhost::Type::String && result.s) {
        Put(result.s->storage + 1, static_cast<size_t>(result.s->length));
    } else if (d->result == devhost::Type::String) {
        // Nothing is written for nil, so that a pipe gets no bytes, but it is no empty string.
        std::fprintf(stderr, "rbhost: %s gave nil\n", d->name.c_str());
    } else if (d->result != devhost::Type::None) {
        PutOutcome(*d, result, values, Form::Hex, true);
        Put("\n");
    }
    if (d->result == devhost::Type::String) devhost::Release(result.s);
    return Finish(0);
}

int CommandList() {
    for (const auto &d : devhost::Registrations()) Put(d.text + "\n");
    return Finish(0);
}

// ---- Scripts --------------------------------------------------------------------------

// Splits a script line into words: blanks separate them, '...' holds text as it is, and
// "..." the same with the escapes \\ \" \n \r \t \xHH; a # that begins a word begins a
// comment. False with a message on a quote left open or a bad escape.
bool SplitWords(std::string_view line, std::vector<std::string> *words, std::string *error) {
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size() || line[i] == '#') return true;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            char c = line[i++];
            if (c == '\'') {
                size_t end = line.find('\'', i);
                if (end == std::string_view::npos) {
                    *error = "a ' is not closed";
                    return false;
                }
                word.append(line.substr(i, end - i));
                i = end + 1;
            } else if (c == '"') {
                while (true) {
                    if (i == line.size()) {
                        *error = "a \" is not closed";
                        return false;
                    }
                    char q = line[i++];
                    if (q == '"') break;
                    if (q != '\\') {
                        word += q;
                        continue;
                    }
                    char e = i < line.size() ? line[i++] : '\0';
                    if (e == '\\' || e == '"') word += e;
                    else if (e == 'n') word += '\n';
                    else if (e == 'r') word += '\r';
                    else if (e == 't') word += '\t';
                    else if (e == 'x' && i + 2 <= line.size() && HexValue(line[i]) >= 0 && HexValue(line[i + 1]) >= 0) {
                        word += static_cast<char>(HexValue(line[i]) * 16 + HexValue(line[i + 1]));
                        i += 2;
                    } else {
                        *error = "bad escape in \"...\" (\\\\ \\\" \\n \\r \\t \\xHH are known)";
                        return false;
                    }
                }
            } else {
                word += c;
            }
        }
        words->push_back(std::move(word));
    }
}

// The ranges are spelled out so that the answer does not depend on the locale. Only giving a name
// is checked this way; using one that breaks the rule just fails to find it.
bool ValidName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

struct Script {
    NamedValues named;
    MadeStrings kept;  // the named strings, alive until the script ends
    Form form = Form::Hex;
    std::string lead;  // written before each line of output ("line 3: " under --keep-going)
    std::string where;  // before each note ("line 3: ")
};

// One line of a script: a call (NAME ARG...), the naming of a string ($NAME = ARG) or of
// a call's result ($NAME = NAME ARG...). Prints its one line of output; false with a
// message when the line fails.
bool RunLine(const std::vector<std::string> &words, Script *script, std::string *error) {
    std::vector<std::string> notes;
    std::string target;
    std::vector<std::string> call = words;
    if (words.size() >= 2 && words[1] == "=" && StartsWith(words[0], "$")) {
        target = words[0].substr(1);
        if (!ValidName(target)) {
            *error = "a name is a letter or _, then letters, digits and _, not '" + target + "'";
            return false;
        }
        if (words.size() < 3) {
            *error = "$" + target + " = takes a string, a $NAME, or a call (NAME ARG...)";
            return false;
        }
        call.erase(call.begin(), call.begin() + 2);
    }
    devhost::Value kept;
    if (!target.empty() && call.size() == 1) {
        // One word: a string, or what another name holds.
        if (StartsWith(call[0], "$")) {
            auto it = script->named.find(call[0].substr(1));
            if (it == script->named.end()) {
                *error = "nothing is named " + call[0];
                return false;
            }
            kept = it->second;
            if (kept.type == devhost::Type::String && kept.s != nullptr) {
                devhost::Retain(kept.s);
                script->kept.strings.push_back(kept.s);
            }
        } else {
            StringArg a;
            if (!ParseString(call[0], &a, error)) return false;
            if (auto note = ArgumentNote("$" + target, a)) notes.push_back(*note);
            HostString s = a.isNil ? nullptr : devhost::NewString(a.bytes, a.encoding);
            if (s) script->kept.strings.push_back(s);
            kept = devhost::Str(s);
        }
        script->named[target] = kept;
        PrintNotes(notes, script->where);
        Put(script->lead + "$" + target + " = ");
        if (kept.type == devhost::Type::String) PutString(kept.s, script->form, true);
        if (kept.type == devhost::Type::Integer) Put(std::to_string(kept.i));
        if (kept.type == devhost::Type::Boolean) Put(kept.b ? "true" : "false");
        Put("\n");
        return true;
    }
    const devhost::Declaration *d = nullptr;
    std::vector<devhost::Value> values;
    MadeStrings made;
    std::vector<std::string> texts(call.begin() + 1, call.end());
    if (!PrepareCall(call[0], texts, &d, &values, &made, error, &script->named, &notes)) return false;
    if (!target.empty() && d->result == devhost::Type::None) {
        *error = d->name + " has no result to keep in $" + target;
        return false;
    }
    PrintNotes(notes, script->where);
    devhost::Value result;
    if (!devhost::Call(d->name, values, &result, error)) return false;
    Put(script->lead);
    if (!target.empty()) {
        Put("$" + target + " = ");
        result.type = d->result;
        if (result.type == devhost::Type::String && result.s != nullptr) script->kept.strings.push_back(result.s);
        script->named[target] = result;
    }
    PutOutcome(*d, result, values, script->form, true);
    Put("\n");
    if (target.empty() && d->result == devhost::Type::String) devhost::Release(result.s);
    return true;
}

// Runs a script of calls in the one loaded plug-in, so that what outlasts a call (the
// quoted-printable line length, the random sequence, a cleared string) shows in the next.
int CommandRun(const std::vector<std::string> &rest, Form form, bool keepGoing) {
    if (rest.empty()) return Fail("run needs a script (a file, or - for standard input)");
    if (rest.size() > 1) return Fail("run takes one script (a file, or - for standard input)");
    const std::string &path = rest[0];
    std::string text, error;
    if (path == "-") {
        if (!StandardInput(&text, &error)) return Fail(error);
        gStandardInputFree = false;
    } else if (!ReadFile(path, &text, &error)) {
        return Fail(error);
    }
    Script script;
    script.form = form == Form::Text ? Form::Text : Form::Hex;
    bool failed = false;
    size_t number = 0;
    // A byte-order mark is how some editors begin a UTF-8 file; it is no part of the first call.
    for (size_t start = StartsWith(text, "\xEF\xBB\xBF") ? 3 : 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string> words;
        bool ok = SplitWords(line, &words, &error);
        if (ok && words.empty()) continue;
        script.where = "line " + std::to_string(number) + ": ";
        // Lines that fail print nothing, so with --keep-going the output says which line each is of.
        if (keepGoing) script.lead = script.where;
        if (ok) ok = RunLine(words, &script, &error);
        if (!ok) {
            std::fflush(stdout);
            std::fprintf(stderr, "rbhost: line %zu: %s\n", number, error.c_str());
            failed = true;
            if (!keepGoing) break;
        }
        if (gWriteError != 0) break;
    }
    return Finish(failed ? kBadUse : 0);
}

// ---- The tour -----------------------------------------------------------------------

// The length of the UTF-8 sequence at s[i], or 0 if none starts there; its code point in
// *point.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t *point) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so
    // three; 0xF0 >> 3 is 30, so four. A continuation byte such as 0xA9 fits none and gives 0.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the string counts as none, which also keeps the loop below
    // within s.
    if (n == 0 || i + n > s.size()) return 0;
    // The shift leaves just the lead byte's payload bits: 0x1F, 0x0F and 0x07 for two, three and
    // four bytes. For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9. *point is written only on
    // success, so callers set it to the byte beforehand.
    uint32_t p = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        p = p << 6 | (c & 0x3F);
    }
    *point = p;
    return n;
}

// Characters a terminal shows as nothing or as something else: controls, the byte-order
// mark and its reverse, zero-width and line-separator characters.
bool Invisible(uint32_t p) {
    return p < 0x20 || (p >= 0x7F && p <= 0x9F) || (p >= 0x200B && p <= 0x200F) || p == 0x2028 || p == 0x2029 ||
           p == 0xFEFF || p == 0xFFFE || p == 0xFFFF;
}

// A REALbasic expression for bytes: quoted runs of visible text (UTF-8 if utf8, else
// printable ASCII), Chr(&hXXXX) for an invisible character and ChrB(&hXX) for any other
// byte, joined by +.
std::string BasicLiteral(std::string_view bytes, bool utf8) {
    // The loop would produce nothing for no bytes, and an argument has to be written as something.
    if (bytes.empty()) return "\"\"";
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        uint32_t point = b;
        // Zero means a byte that is not text. Without UTF-8 only ASCII counts as text, so bytes of
        // 0x80 and above are written one at a time.
        size_t n = utf8 ? Utf8Sequence(bytes, i, &point) : b < 0x80 ? 1 : 0;
        if (n > 0 && !Invisible(point)) {
            // Opens a quoted run, joining it to whatever stands before. The bytes a, tab, b become
            // "a" + ChrB(&h09) + "b": the tab closes the first run and the b opens another.
            if (!quoted) out += out.empty() ? "\"" : " + \"";
            quoted = true;
            for (size_t k = 0; k < n; ++k) {
                if (bytes[i + k] == '"') out += '"';  // doubled, as REALbasic writes it
                out += bytes[i + k];
            }
            i += n;
            continue;
        }
        if (quoted) out += '"';
        quoted = false;
        char chr[32];
        // Only a sequence of several bytes is written by its code point. A control character below
        // 0x80 and a stray byte both go out as one ChrB, after which reading resumes at the very
        // next byte.
        if (n > 1) {
            std::snprintf(chr, sizeof chr, "%sChr(&h%X)", out.empty() ? "" : " + ", static_cast<unsigned>(point));
            i += n;
        } else {
            std::snprintf(chr, sizeof chr, "%sChrB(&h%02X)", out.empty() ? "" : " + ", b);
            ++i;
        }
        out += chr;
    }
    if (quoted) out += '"';
    return out;
}

std::string BasicArgument(const devhost::Value &v) {
    switch (v.type) {
        case devhost::Type::Integer: return std::to_string(v.i);
        case devhost::Type::Boolean: return v.b ? "true" : "false";
        case devhost::Type::None: return "";
        case devhost::Type::String: break;
    }
    if (v.s == nullptr) return "\"\"";  // REALbasic has no other way to write nil
    const std::string bytes = devhost::Bytes(v.s);
    const uint32_t encoding = Tag(v.s);
    // Plain text needs no wrapper under this tag; the other encodings are written with a call that
    // sets it.
    if (encoding == EncodingUTF8) return BasicLiteral(bytes, true);
    if (encoding == EncodingUnknown) return BasicLiteral(bytes, false);
    const std::string name = std::string("Encodings.") + EncodingText(encoding);
    auto text = devhost::ConvertBytes(bytes, encoding, EncodingUTF8);
    // The text form is used only if it leads back to exactly these bytes. If either conversion
    // fails or a byte differs, the raw bytes are written with DefineEncoding, so that the
    // expression shown never stands for another string.
    auto back = text ? devhost::ConvertBytes(*text, EncodingUTF8, encoding) : std::nullopt;
    if (back && *back == bytes) return "ConvertEncoding(" + BasicLiteral(*text, true) + ", " + name + ")";
    return "DefineEncoding(" + BasicLiteral(bytes, false) + ", " + name + ")";
}

// A result for reading: text in quotes with C-style escapes, binary data in hex (only its
// first hexLimit bytes).
std::string ShownResult(HostString s, size_t hexLimit) {
    if (s == nullptr) return "nil";
    std::string bytes = devhost::Bytes(s);
    const uint32_t encoding = Tag(s);
    const std::string tag = "  [" + EncodingText(encoding) + "]";
    if (encoding == EncodingUnknown || devhost::EncodingName(encoding) == nullptr) {
        std::string hex = "hex";
        for (size_t i = 0; i < bytes.size() && i < hexLimit; ++i) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02X", static_cast<unsigned char>(bytes[i]));
            hex += pair;
        }
        if (bytes.size() > hexLimit) hex += " ... (" + std::to_string(bytes.size()) + " bytes)";
        return hex + tag;
    }
    // Text is shown as UTF-8, but for ASCII, whose bytes of 0x80 and above are shown
    // escaped: they are what is wrong with it.
    const bool unicode = encoding != EncodingASCII;
    if (unicode) bytes = devhost::ConvertBytes(bytes, encoding, EncodingUTF8).value_or(bytes);
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        uint32_t point = b;
        size_t n = unicode ? Utf8Sequence(bytes, i, &point) : b < 0x80 ? 1 : 0;
        if (n > 0 && !Invisible(point) && point != '"' && point != '\\') {
            out.append(bytes, i, n);
            i += n;
            continue;
        }
        char escape[16];
        if (b == '\n') std::snprintf(escape, sizeof escape, "\\n");
        else if (b == '\r') std::snprintf(escape, sizeof escape, "\\r");
        else if (b == '\t') std::snprintf(escape, sizeof escape, "\\t");
        else if (b == '"' || b == '\\') std::snprintf(escape, sizeof escape, "\\%c", b);
        else if (n > 1) std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(point));
        else std::snprintf(escape, sizeof escape, "\\x%02X", b);
        out += escape;
        i += n > 1 ? n : 1;
    }
    return out + "\"" + tag;
}

int CommandDemo(const std::string &pluginPath) {
    size_t registered = devhost::Registrations().size();
    std::printf("The rbstrings plug-in (%s): %zu functions registered.\n", pluginPath.c_str(), registered);
    std::printf("Each call is written as REALbasic code writes it; the tag in brackets is the\n"
                "result's text encoding.\n");
    const char *family = nullptr;
    size_t shown = 0;
    for (size_t r = 0; r < rbhost::kDemoRowCount; ++r) {
        const rbhost::DemoRow &row = rbhost::kDemoRows[r];
        std::vector<std::string> texts;
        for (size_t k = 0; k < row.argc; ++k) texts.push_back(row.args[k]);
        std::string error;
        if (devhost::FindOverload(row.name, texts.size(), nullptr) == nullptr) continue;  // a plug-in without it
        const devhost::Declaration *d = nullptr;
        std::vector<devhost::Value> values;
        MadeStrings made;
        if (family == nullptr || std::strcmp(family, row.family) != 0) {
            family = row.family;
            std::printf("\n%s\n", family);
        }
        if (!PrepareCall(row.name, texts, &d, &values, &made, &error)) {
            std::printf("  %s: %s\n", row.name, error.c_str());
            continue;
        }
        std::string call = d->name + "(";
        for (size_t k = 0; k < values.size(); ++k) call += (k ? ", " : "") + BasicArgument(values[k]);
        call += ")";
        devhost::Value result;
        if (!devhost::Call(d->name, values, &result, &error)) {
            std::printf("  %s\n      %s\n", call.c_str(), error.c_str());
            continue;
        }
        std::string shownResult;
        switch (d->result) {
            case devhost::Type::String:
                shownResult = ShownResult(result.s, 32);
                devhost::Release(result.s);
                break;
            case devhost::Type::Integer: shownResult = std::to_string(result.i); break;
            case devhost::Type::Boolean: shownResult = result.b ? "true" : "false"; break;
            case devhost::Type::None:
                // Only a function that works on its argument in place has no result.
                shownResult = "(no result; " + (values.empty() ? std::string() : "the argument is now " +
                                                                                     ShownResult(values[0].s, 32)) + ")";
                break;
        }
        std::printf("  %s\n      = %s\n", call.c_str(), shownResult.c_str());
        ++shown;
    }
    if (shown == 0) std::printf("\nNo function of the tour is registered.\n");
    return Finish(0);
}

// ---- The reference ------------------------------------------------------------------

// Reference text is written with `code` in backticks, for the README; a terminal gets it
// without them.
std::string Plain(const char *text) {
    std::string out;
    for (const char *c = text; *c; ++c) {
        if (*c != '`') out += *c;
    }
    return out;
}

std::string Wrapped(const std::string &text, const std::string &indent, size_t width = 88) {
    std::string out, line;
    size_t i = 0;
    while (i < text.size()) {
        size_t space = text.find(' ', i);
        if (space == std::string::npos) space = text.size();
        std::string word = text.substr(i, space - i);
        i = space + 1;
        // Counts the indent, the line so far, a blank and the new word, in bytes. A word too long
        // for the width gets a line to itself rather than being split, since an empty line is
        // never broken.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line also ends in a line break, so callers can append directly; empty text gives an
    // empty string.
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

// A function's examples as a terminal shows them: the command after "$ ", then what it
// printed (with the line break a prompt would begin with).
std::string ExampleLines(std::string_view name, const std::string &indent) {
    std::string out;
    for (const rbhost::ExampleDoc &e : rbhost::kExamples) {
        if (name != e.name) continue;
        out += indent + "$ " + e.command + "\n";
        std::string output = e.output;
        if (!output.empty() && output.back() != '\n') output += '\n';
        for (size_t i = 0; i < output.size();) {
            size_t end = output.find('\n', i);
            out += indent + output.substr(i, end + 1 - i);
            i = end + 1;
        }
    }
    return out;
}

void DescribeText(const rbhost::FunctionDoc &f) {
    std::string out = std::string(f.name) + "\n";
    for (const rbhost::OverloadDoc &o : rbhost::kOverloads) {
        if (devhost::Declaration d; !devhost::ParseDeclaration(o.declaration, &d, nullptr) || d.name != f.name) continue;
        out += "\n  " + std::string(o.declaration) + "\n";
        out += Wrapped(Plain(o.purpose), "      ");
        size_t width = 0;
        for (const rbhost::ParamDoc &p : o.params) width = p.name ? std::max(width, std::strlen(p.name)) : width;
        for (const rbhost::ParamDoc &p : o.params) {
            if (p.name == nullptr) break;
            std::string head = "    " + std::string(p.name) + std::string(width - std::strlen(p.name) + 2, ' ');
            std::string body = Wrapped(Plain(p.meaning), std::string(head.size(), ' '));
            out += head + body.substr(head.size());
        }
    }
    if (f.notes) {
        out += "\n";
        std::string notes = Plain(f.notes);
        bool list = notes.find('\n') != std::string::npos;
        for (size_t i = 0; i < notes.size();) {
            size_t end = notes.find('\n', i);
            if (end == std::string::npos) end = notes.size();
            out += list ? "  " + notes.substr(i, end - i) + "\n" : Wrapped(notes.substr(i, end - i), "  ");
            i = end + 1;
        }
    }
    if (const char *binary = rbhost::BinaryArgument(f.name)) {
        out += "\n" + Wrapped("A binary argument (tagged Unknown): " + Plain(binary) + ".", "  ");
    }
    out += "\n" + Wrapped("Failure: " + Plain(f.failure), "  ");
    out += Wrapped("Result: " + Plain(f.encoding), "  ");
    out += "\n  Examples:\n" + ExampleLines(f.name, "    ");
    Put(out);
}

// The README's reference section, as it is checked in.
void DescribeMarkdown() {
    std::string out = "| # | Declaration | Purpose |\n|---|---|---|\n";
    for (size_t k = 0; k < rbhost::kOverloadCount; ++k) {
        out += "| " + std::to_string(k + 1) + " | `" + rbhost::kOverloads[k].declaration + "` | " +
               rbhost::kOverloads[k].purpose + " |\n";
    }
    out += "\n### Function by function\n";
    for (const rbhost::FunctionDoc &f : rbhost::kFunctions) {
        out += "\n#### " + std::string(f.name) + "\n\n";
        for (const rbhost::OverloadDoc &o : rbhost::kOverloads) {
            if (devhost::Declaration d; !devhost::ParseDeclaration(o.declaration, &d, nullptr) || d.name != f.name) continue;
            out += "- `" + std::string(o.declaration) + "`\n";
            for (const rbhost::ParamDoc &p : o.params) {
                if (p.name == nullptr) break;
                out += "  - `" + std::string(p.name) + "`: " + p.meaning + "\n";
            }
        }
        if (f.notes) {
            std::string notes = f.notes;
            out += "\n";
            if (notes.find('\n') == std::string::npos) {
                out += notes + "\n";
            } else {
                // A heading line, then one list item per line ("0  no marker").
                size_t end = notes.find('\n');
                out += notes.substr(0, end) + "\n\n";
                for (size_t i = end + 1; i < notes.size();) {
                    size_t next = notes.find('\n', i);
                    if (next == std::string::npos) next = notes.size();
                    std::string item = notes.substr(i, next - i);
                    size_t gap = item.find("  ");
                    out += "- " + item.substr(0, gap) + ": " + item.substr(gap + 2) + "\n";
                    i = next + 1;
                }
            }
        }
        if (const char *binary = rbhost::BinaryArgument(f.name)) {
            out += "\nA binary argument (tagged Unknown): " + std::string(binary) + ".\n";
        }
        out += "\nFailure: " + std::string(f.failure) + ". Result: " + f.encoding + ".\n";
        out += "\n```sh\n" + ExampleLines(f.name, "") + "```\n";
    }
    Put(out);
}

int CommandDescribe(const std::vector<std::string> &rest, bool markdown) {
    if (markdown && rest.empty()) {
        DescribeMarkdown();
        return Finish(0);
    }
    if (rest.size() != 1 || markdown) return Fail("describe takes one function name, or --markdown");
    for (const rbhost::FunctionDoc &f : rbhost::kFunctions) {
        if (Distance(rest[0], f.name) == 0) {
            DescribeText(f);
            return Finish(0);
        }
    }
    return Fail("no function " + rest[0] + Suggestion(rest[0], false));
}

}  // namespace

int main(int argc, char **argv) {
    devhost::program::Start(&argc, &argv);
#if defined(SIGPIPE)
    // A reader that goes away (rbhost ... | head) makes the next write fail, and that is
    // reported as every failed write is, with status 1, rather than ending the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::string pluginPath;
    bool show = false, text = false, keepGoing = false, markdown = false, optionsEnded = false;
    std::vector<std::string> words;  // the command and its operands
    // Options go before the command or after it, before its first operand; from the
    // operand on, every word is one (a call's arguments may begin with --).
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (optionsEnded || words.size() >= 2 || option.size() < 2 || option[0] != '-') {
            words.push_back(option);
        } else if (option == "--") {
            optionsEnded = true;
        } else if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return Finish(0);
        } else if (option == "--version") {
            std::printf("rbhost %s (rbstrings), for plug-ins of interface version %d\n", RBSTRINGS_VERSION,
                        static_cast<int>(kPluginInterfaceVersion));
            // The plug-in makes the same choice from the same processor's answer.
            std::string runs;
            for (const KernelSet *set : KernelSets()) {
                if (set->runs()) runs += std::string(runs.empty() ? "" : ", ") + set->name;
            }
            std::printf("kernels chosen on this processor: %s (it runs %s)\n", Kernels().name, runs.c_str());
            return Finish(0);
        } else if (option == "--show") {
            show = true;
        } else if (option == "--text") {
            text = true;
        } else if (option == "--keep-going") {
            keepGoing = true;
        } else if (option == "--markdown") {
            markdown = true;
        } else if (option == "--plugin") {
            if (++i >= argc) return Fail("--plugin needs a path");
            pluginPath = argv[i];
        } else if (StartsWith(option, "--plugin=")) {
            pluginPath = option.substr(9);
        } else {
            return Fail("unknown option " + option + " (see rbhost --help)");
        }
    }
    if (!words.empty() && words[0] == "help") {
        std::fputs(kUsage, stdout);
        return Finish(0);
    }
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return kBadUse;
    }
    const std::string command = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command != "list" && command != "call" && command != "demo" && command != "run" && command != "describe") {
        return Fail("unknown command '" + command + "' (see rbhost --help)");
    }
    if (show && text) return Fail("--show and --text are two ways to print a result; give one");
    if (keepGoing && command != "run") return Fail("--keep-going is an option of run");
    if (markdown && command != "describe") return Fail("--markdown is an option of describe");
    if ((command == "list" || command == "demo") && !rest.empty()) return Fail(command + " takes no arguments");
    // The reference is the program's own: it needs no plug-in.
    if (command == "describe") return CommandDescribe(rest, markdown);
    const char *named = std::getenv("RBSTRINGS_PLUGIN");
    if (pluginPath.empty() && named != nullptr && *named != '\0') pluginPath = named;
    if (pluginPath.empty()) pluginPath = devhost::DefaultPluginPath();
    std::string error;
    if (!devhost::LoadPlugin(pluginPath, &error)) {
        return Fail("cannot load the plug-in: " + error + " (name it with --plugin PATH or RBSTRINGS_PLUGIN)");
    }
    if (devhost::Registrations().empty()) {
        std::fprintf(stderr, "rbhost: the plug-in %s registered no functions\n", pluginPath.c_str());
        return 1;
    }
    const Form form = show ? Form::Hex : text ? Form::Text : Form::Bytes;
    if (command == "list") return CommandList();
    if (command == "demo") return CommandDemo(pluginPath);
    if (command == "run") return CommandRun(rest, form, keepGoing);
    return CommandCall(rest, form);
}
