// Text conversion among the host's encoding codes, through the C library's iconv. Text
// goes from its source encoding to code points and from code points to the target, so
// that each half can repair what it meets: a malformed unit of the source becomes
// U+FFFD, a character the target cannot hold becomes U+FFFD or, where the target cannot
// hold that either, '?'. The host's conversion never fails for malformed text.
//
// Mac OS Roman is read and written through a table taken from ICU (macroman_table.h):
// glibc's MACINTOSH differs from Mac OS Roman at 0xC6 and 0xF0.
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "devhost/macroman_table.h"

namespace devhost {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char *kUtf16Native = "UTF-16LE";
constexpr const char *kUtf32Native = "UTF-32LE";
#else
constexpr const char *kUtf16Native = "UTF-16BE";
constexpr const char *kUtf32Native = "UTF-32BE";
#endif

struct EncodingInfo {
    uint32_t code;
    const char *name;       // as EncodingName gives it
    const char *shortName;  // as the command line writes it
    const char *iconvName;  // nullptr: bytes pass unchanged
    size_t unit;            // bytes skipped past a malformed unit
};

constexpr EncodingInfo kEncodings[] = {
    {EncodingMacRoman, "MacRoman", "macroman", "MacRoman", 1},  // the table, not iconv
    {EncodingUTF16, "UTF16", "utf16", kUtf16Native, 2},
    {EncodingWindowsLatin1, "WindowsLatin1", "latin1", "CP1252", 1},
    {EncodingASCII, "ASCII", "ascii", "ASCII", 1},
    {EncodingUnknown, "Unknown", "binary", nullptr, 1},
    {EncodingUTF8, "UTF8", "utf8", "UTF-8", 1},
    {EncodingUTF32, "UTF32", "utf32", kUtf32Native, 4},
};
constexpr size_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];
static_assert(kEncodingCount == 7, "the seven codes of the host");

const EncodingInfo *Info(uint32_t code) {
    for (const EncodingInfo &e : kEncodings) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

size_t IndexOf(const EncodingInfo *e) { return static_cast<size_t>(e - kEncodings); }

const iconv_t kNoConverter = (iconv_t)-1;  // iconv_open's failure value

// Opened on first use and kept: the conversions run for every converted argument.
iconv_t gDecoders[kEncodingCount] = {kNoConverter, kNoConverter, kNoConverter, kNoConverter,
                                     kNoConverter, kNoConverter, kNoConverter};
iconv_t gEncoders[kEncodingCount] = {kNoConverter, kNoConverter, kNoConverter, kNoConverter,
                                     kNoConverter, kNoConverter, kNoConverter};

iconv_t Converter(iconv_t *slot, const char *to, const char *from) {
    if (*slot == kNoConverter) *slot = iconv_open(to, from);
    if (*slot != kNoConverter) iconv(*slot, nullptr, nullptr, nullptr, nullptr);  // initial state
    return *slot;
}

// Runs cd over the whole input; onError decides what an EILSEQ or EINVAL writes and how
// many input bytes it skips (EINVAL: the rest). False only if iconv fails otherwise.
template <typename OnError>
bool Run(iconv_t cd, std::string_view input, std::string *out, OnError onError) {
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
    char chunk[4096];
    while (true) {
        char *o = chunk;
        size_t oLeft = sizeof chunk;
        size_t r = iconv(cd, inLeft ? &in : nullptr, inLeft ? &inLeft : nullptr, &o, &oLeft);
        int err = errno;
        out->append(chunk, sizeof chunk - oLeft);
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) return true;
            continue;
        }
        if (err == E2BIG) continue;
        if (err != EILSEQ && err != EINVAL) return false;
        size_t skip = onError(err, in, inLeft, out);
        in += skip;
        inLeft -= skip;
    }
}

void DecodeMacRoman(std::string_view bytes, std::string *points) {
    points->reserve(bytes.size() * sizeof(char32_t));
    for (char b : bytes) {
        const char32_t c = kMacRomanToUnicode[static_cast<unsigned char>(b)];
        points->append(reinterpret_cast<const char *>(&c), sizeof c);
    }
}

// A character Mac OS Roman cannot hold becomes '?', as it has no U+FFFD. Its lower half is
// ASCII, so only the upper half is searched.
void EncodeMacRoman(std::string_view points, std::string *bytes) {
    for (size_t k = 0; k + sizeof(char32_t) <= points.size(); k += sizeof(char32_t)) {
        char32_t c;
        memcpy(&c, points.data() + k, sizeof c);
        int byte = c < 0x80 ? static_cast<int>(c) : '?';
        for (int b = 0x80; b < 256 && c >= 0x80; ++b) {
            if (kMacRomanToUnicode[b] == c) {
                byte = b;
                break;
            }
        }
        bytes->push_back(static_cast<char>(byte));
    }
}

// The source as code points in the processor's UTF-32.
bool Decode(std::string_view bytes, const EncodingInfo *from, std::string *points) {
    if (from->code == EncodingMacRoman) {
        DecodeMacRoman(bytes, points);
        return true;
    }
    iconv_t cd = Converter(&gDecoders[IndexOf(from)], kUtf32Native, from->iconvName);
    if (cd == kNoConverter) return false;
    const char32_t replacement = 0xFFFD;
    return Run(cd, bytes, points, [&](int err, const char *, size_t left, std::string *out) {
        out->append(reinterpret_cast<const char *>(&replacement), sizeof replacement);
        // A truncated last unit gives one replacement for all that is left.
        if (err == EINVAL) return left;
        return from->unit < left ? from->unit : left;
    });
}

// What a character the target cannot hold becomes: U+FFFD where the target has it.
std::string Replacement(iconv_t cd) {
    char32_t fffd = 0xFFFD;
    char *in = reinterpret_cast<char *>(&fffd);
    size_t inLeft = sizeof fffd;
    char buffer[16];
    char *out = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (r == static_cast<size_t>(-1) || outLeft == sizeof buffer) return "?";
    return std::string(buffer, sizeof buffer - outLeft);
}

bool Encode(std::string_view points, const EncodingInfo *to, std::string *bytes) {
    if (to->code == EncodingMacRoman) {
        EncodeMacRoman(points, bytes);
        return true;
    }
    iconv_t cd = Converter(&gEncoders[IndexOf(to)], to->iconvName, kUtf32Native);
    if (cd == kNoConverter) return false;
    const std::string replacement = Replacement(cd);
    return Run(cd, points, bytes, [&](int, const char *, size_t left, std::string *out) {
        out->append(replacement);
        return left < sizeof(char32_t) ? left : sizeof(char32_t);
    });
}

}  // namespace

std::optional<std::string> ConvertBytes(std::string_view bytes, uint32_t from, uint32_t to) {
    const EncodingInfo *source = Info(from);
    const EncodingInfo *target = Info(to);
    if (source == nullptr || target == nullptr) return std::nullopt;
    if (from == to || source->iconvName == nullptr || target->iconvName == nullptr) return std::string(bytes);
    if (internal::IsUnicodeForm(from) && internal::IsUnicodeForm(to)) {
        if (auto direct = internal::ConvertUnicode(bytes, from, to)) return direct;
    }
    // The converters are opened once and kept, and an iconv_t serves one caller at a time.
    internal::HostGuard guard(internal::HostLock());
    std::string points;
    std::string result;
    if (!Decode(bytes, source, &points) || !Encode(points, target, &result)) return std::nullopt;
    return result;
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
