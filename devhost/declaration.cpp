// The host's reading of declaration texts, "Name(p as type[=default], ...) [as type]",
// and the list of declarations the plug-in registered. Keywords and type names are
// case-insensitive, as REALbasic is; blanks are allowed around every token.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "devhost/devhost.h"
#include "devhost/internal.h"

namespace devhost {
namespace {

// Turns the text of a declaration into a Declaration, and holds the list of those registered.
// ParseDeclaration hands a fresh Declaration to Parse, which moves one Reader from left to right
// and never steps back; ParseAsType and ParseDefault take over that same Reader and leave it just
// past what they read. The first failure writes its message and ends the parse. The list is a
// single heap vector that is never destroyed, so it stays usable while the process shuts down. No
// lock is taken here; HostPluginRegisterMethod holds the host's when it adds.
std::vector<Declaration> &TheRegistrations() {
    static auto *registrations = new std::vector<Declaration>;
    return *registrations;
}

// A line break is not a blank, so a declaration has to stand on one line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Plain ASCII ranges rather than isalpha: the locale has no say, and bytes of accented letters end
// a word.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

// A cursor over text it does not own. A failed Take or an empty Word leaves the position alone, so
// a caller can try one token after another.
struct Reader {
    std::string_view text;
    size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    char Peek() const { return AtEnd() ? '\0' : text[at]; }
    // True if at least one blank was skipped.
    bool SkipBlanks() {
        size_t start = at;
        while (!AtEnd() && IsBlank(text[at])) ++at;
        return at > start;
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++at;
        return true;
    }
    std::string_view Word() {
        size_t start = at;
        if (!AtEnd() && IsWordStart(text[at])) {
            while (!AtEnd() && IsWordChar(text[at])) ++at;
        }
        return text.substr(start, at - start);
    }
};

bool ParseType(std::string_view word, Type *type) {
    if (internal::SameLetters(word, "string")) *type = Type::String;
    else if (internal::SameLetters(word, "integer")) *type = Type::Integer;
    else if (internal::SameLetters(word, "boolean")) *type = Type::Boolean;
    else return false;
    return true;
}

// "as type" with the blanks around "as"; the reader stands after the type.
bool ParseAsType(Reader *r, Type *type, std::string *error) {
    // Word takes the longest run, so "asstring" is one word and fails here. The column is where
    // reading stopped: in "f(a is string)" the word "is" has been read, and column 7 is reported.
    if (!internal::SameLetters(r->Word(), "as") || !r->SkipBlanks()) {
        *error = "expected 'as type' at column " + std::to_string(r->at + 1);
        return false;
    }
    std::string_view word = r->Word();
    if (!ParseType(word, type)) {
        *error = word.empty() ? "missing type at column " + std::to_string(r->at + 1)
                              : "unknown type '" + std::string(word) + "'";
        return false;
    }
    return true;
}

// The default text up to the next ',' or ')' outside quotes, checked against the type
// and kept in the form Call passes on: "true"/"false", a decimal, or a string's text.
bool ParseDefault(Reader *r, const Param &p, std::string *out, std::string *error) {
    // The type must already be in p, since it decides which form of literal is read.
    r->SkipBlanks();
    std::string literal;
    if (p.type == Type::String) {
        if (!r->Take('"')) {
            *error = "default of " + p.name + " must be a quoted string";
            return false;
        }
        // Commas and brackets in here are plain text. For "a""b" the second quote finds a third
        // behind it, so one quote is added and the result is a"b; the last quote has none behind
        // it and ends the loop.
        while (true) {
            if (r->AtEnd()) {
                *error = "unterminated string default of " + p.name;
                return false;
            }
            char c = r->text[r->at++];
            if (c == '"') {
                if (!r->Take('"')) break;  // "" stands for one quote
            }
            literal += c;
        }
        *out = literal;
        return true;
    }
    // Stops on the ',' or ')' without taking it, because Parse looks for it next.
    size_t start = r->at;
    while (!r->AtEnd() && r->Peek() != ',' && r->Peek() != ')') ++r->at;
    std::string_view raw = r->text.substr(start, r->at - start);
    while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);
    if (p.type == Type::Boolean) {
        if (internal::SameLetters(raw, "true") || internal::SameLetters(raw, "false")) {
            *out = internal::SameLetters(raw, "true") ? "true" : "false";
            return true;
        }
        *error = "default of " + p.name + " must be true or false";
        return false;
    }
    std::string digits(raw);
    size_t signs = !digits.empty() && (digits[0] == '-' || digits[0] == '+');
    // An empty text or a lone sign has no digits: for "-" the size 1 is not above signs 1.
    bool allDigits = digits.size() > signs;
    for (size_t i = signs; i < digits.size(); ++i) allDigits = allDigits && digits[i] >= '0' && digits[i] <= '9';
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would refuse a good
    // number.
    errno = 0;
    long long value = allDigits ? std::strtoll(digits.c_str(), nullptr, 10) : 0;
    // 2147483647 passes and 2147483648 does not. An accepted value is written afresh, so "+007" is
    // kept as "7".
    if (!allDigits || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        *error = "default of " + p.name + " must be a 32-bit integer";
        return false;
    }
    *out = std::to_string(value);
    return true;
}

// Fills d as it goes, so after a failure d holds whatever was read up to then.
bool Parse(std::string_view text, Declaration *d, std::string *error) {
    Reader r{text};
    r.SkipBlanks();
    d->name = std::string(r.Word());
    if (d->name.empty()) {
        *error = "missing function name";
        return false;
    }
    r.SkipBlanks();
    if (!r.Take('(')) {
        *error = "expected '(' after " + d->name;
        return false;
    }
    r.SkipBlanks();
    // An empty list is settled here. Inside the loop a name is required, so a comma right before
    // ')' is an error.
    if (!r.Take(')')) {
        while (true) {
            Param p;
            r.SkipBlanks();
            p.name = std::string(r.Word());
            if (p.name.empty()) {
                *error = "missing parameter name at column " + std::to_string(r.at + 1);
                return false;
            }
            for (const Param &q : d->params) {
                if (internal::SameLetters(q.name, p.name)) {
                    *error = "parameter " + p.name + " named twice";
                    return false;
                }
            }
            if (!r.SkipBlanks()) {
                *error = "expected 'as type' after " + p.name;
                return false;
            }
            if (!ParseAsType(&r, &p.type, error)) return false;
            r.SkipBlanks();
            // Looking at the previous parameter is enough: once one has a default, each later one
            // must too. Defaults thus form an unbroken run at the end, and a call can leave out
            // trailing arguments.
            if (r.Take('=')) {
                std::string value;
                if (!ParseDefault(&r, p, &value, error)) return false;
                p.defaultText = value;
                // A string default ends right at its closing quote, so blanks before the ',' or
                // ')' are still unread.
                r.SkipBlanks();
            } else if (!d->params.empty() && d->params.back().defaultText) {
                *error = "parameter " + p.name + " without default follows one with a default";
                return false;
            }
            d->params.push_back(std::move(p));
            if (r.Take(',')) continue;
            if (r.Take(')')) break;
            *error = "expected ',' or ')' at column " + std::to_string(r.at + 1);
            return false;
        }
    }
    r.SkipBlanks();
    // With nothing after the ')', result keeps Type::None.
    if (!r.AtEnd() && !ParseAsType(&r, &d->result, error)) return false;
    r.SkipBlanks();
    if (!r.AtEnd()) {
        *error = "unexpected text at column " + std::to_string(r.at + 1);
        return false;
    }
    return true;
}

}  // namespace

// Parses into a local, so out is untouched on failure. error may be null. The function address
// stays null for the caller to fill in.
bool ParseDeclaration(std::string_view text, Declaration *out, std::string *error) {
    Declaration d;
    d.text = std::string(text);
    std::string message;
    if (!Parse(text, &d, &message)) {
        if (error) *error = message;
        return false;
    }
    *out = std::move(d);
    return true;
}

// This is the list itself, not a copy: a pointer to an element holds only until the next add or
// clear.
const std::vector<Declaration> &Registrations() { return TheRegistrations(); }

void ClearRegistrations() { TheRegistrations().clear(); }

namespace internal {

// No check for a name already present, so overloads stand side by side.
void AddRegistration(Declaration declaration) { TheRegistrations().push_back(std::move(declaration)); }

}  // namespace internal

namespace internal {

// Folds A to Z only; other bytes must match exactly. The size check comes first and keeps b[i] in
// range.
bool SameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace internal

}  // namespace devhost
