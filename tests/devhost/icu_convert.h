// The host's conversion as ICU's converters make it, for the checks that hold the host to
// a converter written apart from it: text decoded into UTF-16 and encoded again, a
// malformed unit and a character the target lacks substituted as the host does (U+FFFD,
// and '?' in a code page). Built only where ICU links.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/host.h"

namespace icu_oracle {

inline const char *ConverterName(uint32_t code) {
    constexpr bool kLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    switch (code) {
        case EncodingUTF8: return "UTF-8";
        case EncodingUTF16: return kLittle ? "UTF-16LE" : "UTF-16BE";
        case EncodingUTF32: return kLittle ? "UTF-32LE" : "UTF-32BE";
        case EncodingASCII: return "US-ASCII";
        case EncodingMacRoman: return "macintosh";
        case EncodingWindowsLatin1: return "windows-1252";
        default: return nullptr;
    }
}

// ICU maps the five bytes Windows-1252 leaves undefined to the C1 controls of the same
// value, where the host reads them as malformed and has no byte for those controls.
inline bool UndefinedIn1252(char16_t u) { return u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D; }

// ICU's own substitution skips the default-ignorable characters (a soft hyphen, say);
// the host writes '?' for every character a code page cannot hold.
inline void QuestionMark(const void *, UConverterFromUnicodeArgs *args, const UChar *, int32_t, UChar32,
                         UConverterCallbackReason reason, UErrorCode *status) {
    if (reason > UCNV_IRREGULAR) return;  // a reset, close or clone, not a character
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// nullopt where ICU fails (it should not) or a code is not one the host converts.
inline std::optional<std::string> Convert(std::string_view bytes, uint32_t from, uint32_t to) {
    const char *fromName = ConverterName(from), *toName = ConverterName(to);
    if (fromName == nullptr || toName == nullptr) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *source = ucnv_open(fromName, &status);
    UConverter *target = ucnv_open(toName, &status);
    std::optional<std::string> result;
    if (U_SUCCESS(status)) {
        std::u16string units(bytes.size() + 4, u'\0');  // a byte is at most one unit here
        char16_t *u = units.data();
        const char *in = bytes.data();
        ucnv_toUnicode(source, &u, units.data() + units.size(), &in, bytes.data() + bytes.size(), nullptr, true,
                       &status);
        units.resize(static_cast<size_t>(u - units.data()));
        for (char16_t &c : units) {
            if ((from == EncodingWindowsLatin1 || to == EncodingWindowsLatin1) && UndefinedIn1252(c)) c = 0xFFFD;
        }
        if (to == EncodingASCII || to == EncodingMacRoman || to == EncodingWindowsLatin1) {
            ucnv_setFromUCallBack(target, QuestionMark, nullptr, nullptr, nullptr, &status);
        }
        std::string out(units.size() * 4 + 4, '\0');
        char *o = out.data();
        const char16_t *p = units.data();
        ucnv_fromUnicode(target, &o, out.data() + out.size(), &p, units.data() + units.size(), nullptr, true,
                         &status);
        out.resize(static_cast<size_t>(o - out.data()));
        if (U_SUCCESS(status)) result = out;
    }
    ucnv_close(source);
    ucnv_close(target);
    return result;
}

}  // namespace icu_oracle
