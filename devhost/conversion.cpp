// Text conversion among the host's encoding codes, in plain portable code, so that the
// host gives the same bytes on every processor and links no converter library. Each
// character is decoded from the source to its code point and encoded into the target,
// and each half repairs what it meets:
//
// - A malformed unit becomes one U+FFFD for each maximal subpart, as the Unicode Standard
//   recommends and ICU and the browsers do: a sequence that starts well but is cut short
//   (E2 82, then a byte that cannot follow) is one U+FFFD, and so is each byte that can
//   start no sequence (C0, C1, F5-FF, a continuation where none belongs), so that an
//   encoded surrogate or overlong form is one U+FFFD a byte. A lone UTF-16 surrogate, a UTF-32 unit that is no Unicode scalar
//   value and a cut-short last unit are one U+FFFD each, and so is a high surrogate with
//   only part of a unit after it at the end.
// - A character the target cannot hold becomes U+FFFD in a Unicode form and '?' in a
//   code page, none of which has U+FFFD.
//
// The host's conversion therefore never fails for malformed text. The code pages'
// tables come from ICU (code_page_tables.h, made by tools/code_page_tables.cpp).
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "devhost/code_page_tables.h"
#include "devhost/devhost.h"
#include "devhost/internal.h"

namespace devhost {
namespace {

constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());
constexpr char32_t kReplacement = 0xFFFD;

struct EncodingInfo {
    uint32_t code;
    const char *name;       // as EncodingName gives it
    const char *shortName;  // as the command line writes it
};

constexpr EncodingInfo kEncodings[] = {
    {EncodingMacRoman, "MacRoman", "macroman"},
    {EncodingUTF16, "UTF16", "utf16"},
    {EncodingWindowsLatin1, "WindowsLatin1", "latin1"},
    {EncodingASCII, "ASCII", "ascii"},
    {EncodingUnknown, "Unknown", "binary"},
    {EncodingUTF8, "UTF8", "utf8"},
    {EncodingUTF32, "UTF32", "utf32"},
};
static_assert(sizeof kEncodings / sizeof kEncodings[0] == 7, "the seven codes of the host");

const EncodingInfo *Info(uint32_t code) {
    for (const EncodingInfo &e : kEncodings) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

bool IsScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Each form below decodes one character (Decode: the bytes it takes, at least one, with
// left at least one) and encodes one (Length, then Put). UTF-16 and UTF-32 are in the
// processor's byte order, read and written through memcpy so that no unit need be aligned.

struct Utf8 {
    static size_t Decode(const unsigned char *p, size_t left, char32_t *c) {
        const unsigned char b = p[0];
        if (b < 0x80) {
            *c = b;
            return 1;
        }
        *c = kReplacement;
        if (b < 0xC2 || b > 0xF4) return 1;
        const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // The second byte's range rules out overlong forms, surrogates and code points
        // past U+10FFFF, so that a subpart ends at the first byte that cannot follow.
        unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        char32_t v = b & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if (k >= left || p[k] < low || p[k] > high) return k;
            v = v << 6 | (p[k] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        *c = v;
        return length;
    }

    static size_t Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

    static void Put(char32_t c, unsigned char *o) {
        if (c < 0x80) {
            o[0] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            o[0] = static_cast<unsigned char>(0xC0 | c >> 6);
            o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            o[0] = static_cast<unsigned char>(0xE0 | c >> 12);
            o[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            o[0] = static_cast<unsigned char>(0xF0 | c >> 18);
            o[1] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
};

struct Utf16 {
    static char32_t Unit(const unsigned char *p) {
        char16_t u;
        std::memcpy(&u, p, sizeof u);
        return u;
    }

    static size_t Decode(const unsigned char *p, size_t left, char32_t *c) {
        *c = kReplacement;
        if (left < 2) return left;
        const char32_t u = Unit(p);
        if (u < 0xD800 || u > 0xDFFF) {
            *c = u;
            return 2;
        }
        if (u > 0xDBFF) return 2;
        if (left < 4) return left;  // a high surrogate and what is left of the text: cut short
        const char32_t low = Unit(p + 2);
        if (low < 0xDC00 || low > 0xDFFF) return 2;
        *c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        return 4;
    }

    static size_t Length(char32_t c) { return c < 0x10000 ? 2 : 4; }

    static void Put(char32_t c, unsigned char *o) {
        if (c < 0x10000) {
            const auto u = static_cast<char16_t>(c);
            std::memcpy(o, &u, sizeof u);
            return;
        }
        const char16_t units[2] = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                   static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        std::memcpy(o, units, sizeof units);
    }
};

struct Utf32 {
    static size_t Decode(const unsigned char *p, size_t left, char32_t *c) {
        *c = kReplacement;
        if (left < 4) return left;
        char32_t v;
        std::memcpy(&v, p, sizeof v);
        if (IsScalar(v)) *c = v;
        return 4;
    }

    static size_t Length(char32_t) { return 4; }
    static void Put(char32_t c, unsigned char *o) { std::memcpy(o, &c, sizeof c); }
};

struct Ascii {
    static size_t Decode(const unsigned char *p, size_t, char32_t *c) {
        *c = p[0] < 0x80 ? p[0] : kReplacement;
        return 1;
    }

    static size_t Length(char32_t) { return 1; }
    static void Put(char32_t c, unsigned char *o) { *o = c < 0x80 ? static_cast<unsigned char>(c) : '?'; }
};

// The upper half of a code page by code point, for encoding; the lower half of both is
// ASCII. Positions holding U+FFFD are undefined bytes and are left out, so that U+FFFD
// itself becomes '?'.
struct Reverse {
    char16_t point[128];
    unsigned char byte[128];
    size_t count;
};

constexpr Reverse MakeReverse(const uint16_t (&table)[256]) {
    Reverse r{};
    for (int b = 0x80; b < 256; ++b) {
        if (table[b] == kReplacement) continue;
        size_t at = r.count++;
        for (; at > 0 && r.point[at - 1] > table[b]; --at) {
            r.point[at] = r.point[at - 1];
            r.byte[at] = r.byte[at - 1];
        }
        r.point[at] = static_cast<char16_t>(table[b]);
        r.byte[at] = static_cast<unsigned char>(b);
    }
    return r;
}

constexpr bool HasAsciiBelowAndNoAsciiAbove(const uint16_t (&table)[256]) {
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 ? table[b] != b : table[b] < 0x80) return false;
    }
    return true;
}

constexpr Reverse kMacRomanFromUnicode = MakeReverse(kMacRomanToUnicode);
constexpr Reverse kWindows1252FromUnicode = MakeReverse(kWindows1252ToUnicode);
static_assert(kMacRomanFromUnicode.count == 128 && kWindows1252FromUnicode.count == 123, "defined upper halves");
static_assert(HasAsciiBelowAndNoAsciiAbove(kMacRomanToUnicode) && HasAsciiBelowAndNoAsciiAbove(kWindows1252ToUnicode),
              "both code pages are ASCII below 0x80 and only there");

template <const uint16_t (&kTable)[256], const Reverse &kReverse>
struct CodePage {
    static size_t Decode(const unsigned char *p, size_t, char32_t *c) {
        *c = kTable[p[0]];
        return 1;
    }

    static size_t Length(char32_t) { return 1; }

    static void Put(char32_t c, unsigned char *o) {
        if (c < 0x80) {
            *o = static_cast<unsigned char>(c);
            return;
        }
        size_t lo = 0, hi = kReverse.count;  // the first point not below c
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (kReverse.point[mid] < c) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        *o = lo < kReverse.count && kReverse.point[lo] == c ? kReverse.byte[lo] : '?';
    }
};

using MacRoman = CodePage<kMacRomanToUnicode, kMacRomanFromUnicode>;
using Windows1252 = CodePage<kWindows1252ToUnicode, kWindows1252FromUnicode>;

template <typename From, typename To>
internal::ConvertResult Transcode(const unsigned char *in, size_t n, unsigned char *out, size_t room, size_t *written) {
    size_t i = 0, o = 0;
    while (i < n) {
        char32_t c;
        i += From::Decode(in + i, n - i, &c);
        const size_t length = To::Length(c);
        if (room - o < length) return internal::ConvertResult::TooLong;
        To::Put(c, out + o);
        o += length;
    }
    *written = o;
    return internal::ConvertResult::Done;
}

// Calls f with a value of the form of code (a code the host converts, not Unknown).
template <typename F>
auto WithForm(uint32_t code, F f) {
    switch (code) {
        case EncodingUTF8: return f(Utf8());
        case EncodingUTF16: return f(Utf16());
        case EncodingUTF32: return f(Utf32());
        case EncodingASCII: return f(Ascii());
        case EncodingMacRoman: return f(MacRoman());
        default: return f(Windows1252());
    }
}

size_t UnitBytes(uint32_t code) { return code == EncodingUTF16 ? 2 : code == EncodingUTF32 ? 4 : 1; }

// The most bytes one unit of from (a cut-short last one included) can become in to: a
// UTF-8 byte becomes at most two in UTF-16 (ASCII, or U+FFFD for a malformed byte), a
// UTF-16 unit at most three in UTF-8, any character at most one in a code page.
size_t MostPerUnit(uint32_t from, uint32_t to) {
    if (to == EncodingUTF32 || (from == EncodingUTF32 && (to == EncodingUTF8 || to == EncodingUTF16))) return 4;
    if (to == EncodingUTF8) return 3;
    if (to == EncodingUTF16) return 2;
    return 1;
}

}  // namespace

namespace internal {

bool Converts(uint32_t from, uint32_t to) {
    return from != to && from != EncodingUnknown && to != EncodingUnknown && Info(from) != nullptr &&
           Info(to) != nullptr;
}

size_t ConversionRoom(size_t length, uint32_t from, uint32_t to) {
    const size_t unit = UnitBytes(from);
    const size_t units = length / unit + (length % unit != 0);
    const size_t most = MostPerUnit(from, to);
    return units > kMaxLength / most ? kMaxLength : units * most;
}

ConvertResult ConvertInto(std::string_view bytes, uint32_t from, uint32_t to, unsigned char *out, size_t room,
                          size_t *written) {
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    return WithForm(from, [&](auto source) {
        return WithForm(to, [&](auto target) {
            return Transcode<decltype(source), decltype(target)>(in, bytes.size(), out, room, written);
        });
    });
}

}  // namespace internal

std::optional<std::string> ConvertBytes(std::string_view bytes, uint32_t from, uint32_t to) {
    if (Info(from) == nullptr || Info(to) == nullptr) return std::nullopt;
    if (!internal::Converts(from, to)) return std::string(bytes);
    const size_t room = internal::ConversionRoom(bytes.size(), from, to);
    auto *scratch = static_cast<unsigned char *>(std::malloc(room ? room : 1));
    if (scratch == nullptr) return std::nullopt;
    size_t written = 0;
    std::optional<std::string> text;
    if (internal::ConvertInto(bytes, from, to, scratch, room, &written) == internal::ConvertResult::Done) {
        text.emplace(reinterpret_cast<const char *>(scratch), written);
    }
    std::free(scratch);
    return text;
}

const char *EncodingName(uint32_t encoding) {
    const EncodingInfo *e = Info(encoding);
    return e ? e->name : nullptr;
}

std::optional<uint32_t> EncodingByName(std::string_view name) {
    for (const EncodingInfo &e : kEncodings) {
        if (internal::SameLetters(name, e.shortName) || internal::SameLetters(name, e.name)) return e.code;
    }
    return std::nullopt;
}

}  // namespace devhost
