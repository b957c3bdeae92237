// rbhost: the development host on the command line. It loads the plug-in, lists what it
// registered, calls one function with arguments read by the declared parameter types,
// and runs a short tour of the functions. Bad use is one line on standard error and
// exit status 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/demo_table.h"
#include "devhost/devhost.h"
#include "frame/host.h"

namespace {

constexpr int kBadUse = 2;

const char kUsage[] =
    "usage: rbhost [--plugin PATH] [--show] COMMAND ...\n"
    "\n"
    "Loads the rbstrings plug-in as the REALbasic host would and drives it.\n"
    "\n"
    "commands:\n"
    "  list                 the registered declarations, in registration order\n"
    "  call NAME ARG...     call one function; a string result is written as its raw\n"
    "                       bytes (nothing for nil), an integer or boolean as one line\n"
    "  demo                 a short tour of every registered function\n"
    "\n"
    "options (before the command):\n"
    "  --plugin PATH        load this plug-in file instead of ../plugin/rbstrings.so\n"
    "                       beside this program\n"
    "  --show               for call: print a string result's encoding, byte length and\n"
    "                       bytes in hex (or nil) instead of its bytes\n"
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
    "    anything else      the UTF-8 text as written (so 2 is the text \"2\")\n"
    "  A string is tagged UTF-8 unless an encoding prefix comes first:\n"
    "    utf8: utf16: utf32: macroman: latin1: (WindowsLatin1) ascii: binary: (Unknown)\n"
    "  The prefix converts the text (or the file or standard input, read as UTF-8) into\n"
    "  that encoding and tags it; binary: tags the bytes Unknown without converting.\n"
    "  Before hex: a prefix only tags the bytes, as they are (utf16:hex:3DD8 is one lone\n"
    "  surrogate). With a prefix, nil is the text \"nil\" (utf8:nil).\n"
    "  Text that looks like one of these forms can be given as hex:.\n"
    "\n"
    "examples:\n"
    "  rbhost call StrCompBytesQLX hex:E9 hex:C3A9        prints 1\n"
    "  rbhost call StrCompCharactersQLX utf16:\xC3\xA9 \xC3\xA9         prints 0\n"
    "  rbhost call CountOccurancesQLX aaaa aa             prints 2\n"
    "  rbhost --show call UnicodeStringQLX caf\xC3\xA9           shows UTF16, 8 bytes, and the hex\n"
    "  rbhost call EncodingToHTMLQLX @page.txt > page.html\n"
    "\n"
    "Exit status: 0 after a call, 2 for bad use (unknown command or function, wrong\n"
    "number of arguments, bad hex, integer or boolean, unreadable file, plug-in that\n"
    "cannot be loaded).\n";

int Fail(const std::string &message) {
    std::fprintf(stderr, "rbhost: %s\n", message.c_str());
    return kBadUse;
}

// A string argument as read from the command line.
struct StringArg {
    bool isNil = false;
    std::string bytes;
    uint32_t encoding = EncodingUTF8;
};

struct Prefix {
    const char *text;
    uint32_t encoding;
};
constexpr Prefix kPrefixes[] = {
    {"utf8:", EncodingUTF8},         {"utf16:", EncodingUTF16}, {"utf32:", EncodingUTF32},
    {"macroman:", EncodingMacRoman}, {"latin1:", EncodingWindowsLatin1}, {"ascii:", EncodingASCII},
    {"binary:", EncodingUnknown},
};
static_assert(sizeof kPrefixes / sizeof kPrefixes[0] == 7, "one prefix per encoding code");

// The host reads its own records; the plug-in's accessors are not linked into rbhost.
uint32_t Tag(HostString s) { return devhost::IsLive(s) ? s->encoding : 0; }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
    return high < 0;
}

// Standard input is read once; a second "-" gets the same bytes.
const std::string &StandardInput() {
    static std::optional<std::string> input;
    if (!input) {
        std::string bytes;
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.append(chunk, n);
        input = std::move(bytes);
    }
    return *input;
}

bool ReadFile(const std::string &path, std::string *bytes, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

bool ParseString(std::string_view text, StringArg *out, std::string *error) {
    std::optional<uint32_t> tag;
    for (const Prefix &p : kPrefixes) {
        if (StartsWith(text, p.text)) {
            tag = p.encoding;
            text.remove_prefix(std::strlen(p.text));
            break;
        }
    }
    std::string bytes;
    if (StartsWith(text, "hex:")) {
        if (!ParseHex(text.substr(4), &bytes)) {
            *error = "bad hex '" + std::string(text.substr(4)) + "'";
            return false;
        }
        out->bytes = bytes;
        out->encoding = tag.value_or(EncodingUTF8);
        return true;
    }
    if (text == "nil" && !tag) {
        out->isNil = true;
        return true;
    }
    if (text == "-") {
        bytes = StandardInput();
    } else if (StartsWith(text, "@")) {
        if (!ReadFile(std::string(text.substr(1)), &bytes, error)) return false;
    } else {
        bytes = std::string(text);
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        *error = "argument longer than a host string can be";
        return false;
    }
    uint32_t encoding = tag.value_or(EncodingUTF8);
    std::optional<std::string> converted = devhost::ConvertBytes(bytes, EncodingUTF8, encoding);
    out->bytes = converted ? *converted : bytes;
    out->encoding = encoding;
    return true;
}

bool ParseInteger(std::string_view text, int32_t *value) {
    if (text.empty() || text.size() > 12) return false;
    size_t i = text[0] == '-' || text[0] == '+';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ParseBoolean(std::string_view text, bool *value) {
    std::string lower;
    for (char c : text) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != "true" && lower != "false") return false;
    *value = lower == "true";
    return true;
}

// The host strings made for a call, released however the call ends.
struct MadeStrings {
    std::vector<HostString> strings;
    ~MadeStrings() {
        for (HostString s : strings) devhost::Release(s);
    }
};

// The declaration that name and the argument count choose, and the arguments read by its
// parameter types; false with a message on bad use.
bool PrepareCall(const std::string &name, const std::vector<std::string> &texts, const devhost::Declaration **chosen,
                 std::vector<devhost::Value> *values, MadeStrings *made, std::string *error) {
    const devhost::Declaration *d = devhost::FindOverload(name, texts.size(), error);
    if (d == nullptr) return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        const devhost::Param &p = d->params[i];
        const std::string where = "argument " + std::to_string(i + 1) + " (" + p.name + ") of " + d->name;
        switch (p.type) {
            case devhost::Type::String: {
                StringArg a;
                std::string why;
                if (!ParseString(texts[i], &a, &why)) {
                    *error = where + ": " + why;
                    return false;
                }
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
    *chosen = d;
    return true;
}

std::string EncodingText(uint32_t encoding) {
    if (const char *name = devhost::EncodingName(encoding)) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(encoding));
    return text;
}

void ShowString(HostString s) {
    if (s == nullptr) {
        std::printf("nil\n");
        return;
    }
    std::string bytes = devhost::Bytes(s);
    std::printf("%s, %zu byte%s\n", EncodingText(Tag(s)).c_str(), bytes.size(),
                bytes.size() == 1 ? "" : "s");
    for (size_t i = 0; i < bytes.size(); i += 16) {
        for (size_t j = i; j < bytes.size() && j < i + 16; ++j) {
            std::printf(j > i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[j]));
        }
        std::printf("\n");
    }
}

int CommandCall(const std::vector<std::string> &rest, bool show) {
    if (rest.empty()) return Fail("call needs a function name (see rbhost --help)");
    std::vector<std::string> texts(rest.begin() + 1, rest.end());
    const devhost::Declaration *d = nullptr;
    std::vector<devhost::Value> values;
    MadeStrings made;
    std::string error;
    if (!PrepareCall(rest[0], texts, &d, &values, &made, &error)) return Fail(error);
    devhost::Value result;
    if (!devhost::Call(d->name, values, &result, &error)) return Fail(error);
    switch (d->result) {
        case devhost::Type::String:
            if (show) {
                ShowString(result.s);
            } else if (result.s) {
                std::string bytes = devhost::Bytes(result.s);
                std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            }
            devhost::Release(result.s);
            break;
        case devhost::Type::Integer: std::printf("%d\n", result.i); break;
        case devhost::Type::Boolean: std::printf("%s\n", result.b ? "true" : "false"); break;
        case devhost::Type::None: break;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int CommandList() {
    for (const auto &d : devhost::Registrations()) std::printf("%s\n", d.text.c_str());
    return 0;
}

// ---- The tour -----------------------------------------------------------------------

// The length of the UTF-8 sequence at s[i], or 0 if none starts there; its code point in
// *point.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t *point) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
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
    if (bytes.empty()) return "\"\"";
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        uint32_t point = b;
        size_t n = utf8 ? Utf8Sequence(bytes, i, &point) : b < 0x80 ? 1 : 0;
        if (n > 0 && !Invisible(point)) {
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
    if (encoding == EncodingUTF8) return BasicLiteral(bytes, true);
    if (encoding == EncodingUnknown) return BasicLiteral(bytes, false);
    const std::string name = std::string("Encodings.") + EncodingText(encoding);
    auto text = devhost::ConvertBytes(bytes, encoding, EncodingUTF8);
    auto back = text ? devhost::ConvertBytes(*text, EncodingUTF8, encoding) : std::nullopt;
    if (back && *back == bytes) return "ConvertEncoding(" + BasicLiteral(*text, true) + ", " + name + ")";
    return "DefineEncoding(" + BasicLiteral(bytes, false) + ", " + name + ")";
}

// A result for reading: text in quotes with C-style escapes, binary data in hex.
std::string ShownResult(HostString s) {
    if (s == nullptr) return "nil";
    std::string bytes = devhost::Bytes(s);
    const uint32_t encoding = Tag(s);
    const std::string tag = "  [" + EncodingText(encoding) + "]";
    if (encoding == EncodingUnknown || devhost::EncodingName(encoding) == nullptr) {
        std::string hex = "hex";
        for (size_t i = 0; i < bytes.size() && i < 32; ++i) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02X", static_cast<unsigned char>(bytes[i]));
            hex += pair;
        }
        if (bytes.size() > 32) hex += " ... (" + std::to_string(bytes.size()) + " bytes)";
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
        if (devhost::FindOverload(row.name, texts.size(), nullptr) == nullptr) continue;  // not built yet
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
                shownResult = ShownResult(result.s);
                devhost::Release(result.s);
                break;
            case devhost::Type::Integer: shownResult = std::to_string(result.i); break;
            case devhost::Type::Boolean: shownResult = result.b ? "true" : "false"; break;
            case devhost::Type::None:
                // Only a function that works on its argument in place has no result.
                shownResult = "(no result; " + (values.empty() ? std::string() : "the argument is now " +
                                                                                     ShownResult(values[0].s)) + ")";
                break;
        }
        std::printf("  %s\n      = %s\n", call.c_str(), shownResult.c_str());
        ++shown;
    }
    if (shown == 0) std::printf("\nNo function of the tour is registered.\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string pluginPath;
    bool show = false;
    int i = 1;
    for (; i < argc && StartsWith(argv[i], "--"); ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option == "--show") {
            show = true;
        } else if (option == "--plugin") {
            if (++i >= argc) return Fail("--plugin needs a path");
            pluginPath = argv[i];
        } else if (StartsWith(option, "--plugin=")) {
            pluginPath = option.substr(9);
        } else {
            return Fail("unknown option " + option + " (see rbhost --help)");
        }
    }
    if (i < argc && (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (i >= argc) {
        std::fputs(kUsage, stderr);
        return kBadUse;
    }
    const std::string command = argv[i++];
    const std::vector<std::string> rest(argv + i, argv + argc);
    if (command != "list" && command != "call" && command != "demo") {
        return Fail("unknown command '" + command + "' (see rbhost --help)");
    }
    if (command != "call" && !rest.empty()) return Fail(command + " takes no arguments");
    if (pluginPath.empty()) pluginPath = devhost::DefaultPluginPath();
    std::string error;
    if (!devhost::LoadPlugin(pluginPath, &error)) return Fail("cannot load the plug-in: " + error);
    if (command == "list") return CommandList();
    if (command == "demo") return CommandDemo(pluginPath);
    return CommandCall(rest, show);
}
