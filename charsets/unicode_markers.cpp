// Unicode byte-order marks, and the host's own conversions to UTF-16 and UTF-8.
//
// A mark is recognised by the stored bytes alone; the string's encoding tag plays no
// part, because a mark is what tells a reader how to take bytes whose tag may be wrong.
#include <cstring>

#include "charsets/charsets.h"

namespace {

struct Marker {
    unsigned char bytes[4];
    int32_t length;
    uint32_t encoding;  // given to the mark when it is made
};

// Indexed by kind. Kinds 2 and 5 are the marks in this processor's byte order and are
// made by their fixed-order twins, so they have no entry of their own.
constexpr Marker kMarkers[] = {
    {{0}, 0, 0},                                // 0: no mark
    {{0xEF, 0xBB, 0xBF}, 3, EncodingUTF8},      // 1: UTF-8
    {{0}, 0, 0},                                // 2: see kNativeUtf16
    {{0xFE, 0xFF}, 2, EncodingUTF16},           // 3: UTF-16 big-endian
    {{0xFF, 0xFE}, 2, EncodingUTF16},           // 4: UTF-16 little-endian
    {{0}, 0, 0},                                // 5: see kNativeUtf32
    {{0x00, 0x00, 0xFE, 0xFF}, 4, EncodingUTF32},  // 6: UTF-32 big-endian
    {{0xFF, 0xFE, 0x00, 0x00}, 4, EncodingUTF32},  // 7: UTF-32 little-endian
};
static_assert(sizeof kMarkers / sizeof kMarkers[0] == 8, "one entry per kind 0 to 7");

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
constexpr int32_t kNativeUtf16 = kLittleEndian ? 4 : 3;
constexpr int32_t kNativeUtf32 = kLittleEndian ? 7 : 6;

// The UTF-32 marks come first: FF FE 00 00 begins with the UTF-16 little-endian mark.
constexpr int32_t kDetectOrder[] = {6, 7, 1, 3, 4};

bool BeginsWith(const unsigned char *bytes, int32_t length, const Marker &marker) {
    return length >= marker.length && memcmp(bytes, marker.bytes, static_cast<size_t>(marker.length)) == 0;
}

}  // namespace

// 0 (no mark, nil, or fewer than two bytes), 1, 3, 4, 6 or 7; never the
// processor-order kinds 2 and 5.
extern "C" int32_t DetectUnicodeMarkersQLX(HostString s) {
    const unsigned char *bytes = HostStringData(s);
    int32_t length = HostStringLength(s);
    for (int32_t kind : kDetectOrder) {
        if (BeginsWith(bytes, length, kMarkers[kind])) return kind;
    }
    return 0;
}

// Nil for a kind outside 1 to 7. The UTF-16 and UTF-32 marks reach the caller as the
// host's UTF-8 form of a text that holds the mark alone, as every Unicode result does.
extern "C" HostString GetUnicodeMarkersQLX(int32_t kind) {
    if (kind == 2) kind = kNativeUtf16;
    if (kind == 5) kind = kNativeUtf32;
    if (kind < 1 || kind > 7) return nullptr;
    const Marker &marker = kMarkers[kind];
    return MakeHostString(marker.bytes, marker.length, marker.encoding);
}

// Both conversions are the host's, handed back untouched: the UTF-16 result stays UTF-16,
// and a nil argument goes to the host as nil.
extern "C" HostString UnicodeStringQLX(HostString s) { return REALConvertString(s, EncodingUTF16); }

extern "C" HostString NativeStringQLX(HostString s) { return REALConvertString(s, EncodingUTF8); }
