// Conversion among UTF-8, UTF-16 and UTF-32 without iconv. The plug-in's HTML and
// code-table functions send every argument and result through UTF-16, so this is on the
// path of nearly every text function, and glibc's converters cost far more than the
// plug-in's own work. Only well-formed text is converted here: the first malformed unit
// sends the whole text back to iconv, which writes U+FFFD for it.
//
// Text is mostly ASCII, so runs of ASCII units are found and copied a block at a time
// (SSE2 on x86-64, a machine word elsewhere; the word form reads units in the
// processor's order and so holds in either byte order). Where AVX2 runs, so are runs of
// any units but surrogates from UTF-16 to UTF-8, one to three bytes each, and runs of
// well-formed characters of any length from UTF-8 to UTF-16. Every other character is
// decoded and encoded one at a time, and so is every window of UTF-8 that the vector
// finds malformed. The plain form, one character at a time through a string of code
// points, is kept as the statement of what the fast form must write.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "devhost/devhost.h"
#include "devhost/internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace devhost::internal {
namespace {

constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());

bool IsScalar(uint32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// ---- The plain form ---------------------------------------------------------------

bool PlainDecodeUtf8(std::string_view in, std::u32string *out) {
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out->push_back(b);
            ++i;
            continue;
        }
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (len == 0 || b > 0xF4 || n - i < len) return false;
        uint32_t c = b & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len] || !IsScalar(c)) return false;  // overlong, surrogate, too large
        out->push_back(c);
        i += len;
    }
    return true;
}

bool PlainDecodeUtf16(std::string_view in, std::u32string *out) {
    if (in.size() % 2 != 0) return false;
    const size_t n = in.size() / 2;
    auto unit = [&](size_t k) {
        char16_t u;
        memcpy(&u, in.data() + 2 * k, 2);
        return static_cast<uint32_t>(u);
    };
    for (size_t k = 0; k < n; ++k) {
        uint32_t u = unit(k);
        if (u < 0xD800 || u > 0xDFFF) {
            out->push_back(u);
        } else if (u <= 0xDBFF && k + 1 < n && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
            out->push_back(0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
            ++k;
        } else {
            return false;
        }
    }
    return true;
}

bool PlainDecodeUtf32(std::string_view in, std::u32string *out) {
    if (in.size() % 4 != 0) return false;
    for (size_t k = 0; k < in.size(); k += 4) {
        char32_t c;
        memcpy(&c, in.data() + k, 4);
        if (!IsScalar(c)) return false;
        out->push_back(c);
    }
    return true;
}

std::string PlainEncode(const std::u32string &points, uint32_t to) {
    std::string out;
    for (char32_t c : points) {
        if (to == EncodingUTF32) {
            out.append(reinterpret_cast<const char *>(&c), 4);
        } else if (to == EncodingUTF16) {
            char16_t units[2] = {static_cast<char16_t>(c), 0};
            size_t count = 1;
            if (c >= 0x10000) {
                units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                count = 2;
            }
            out.append(reinterpret_cast<const char *>(units), 2 * count);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- The fast form ----------------------------------------------------------------

template <size_t W>
struct UnitOf;
template <>
struct UnitOf<1> {
    using type = uint8_t;
};
template <>
struct UnitOf<2> {
    using type = char16_t;
};
template <>
struct UnitOf<4> {
    using type = char32_t;
};

constexpr size_t Width(uint32_t code) { return code == EncodingUTF8 ? 1 : code == EncodingUTF16 ? 2 : 4; }

template <size_t W>
uint32_t LoadUnit(const unsigned char *p) {
    typename UnitOf<W>::type u;
    memcpy(&u, p, W);
    return static_cast<uint32_t>(u);
}

template <size_t W>
void StoreUnit(unsigned char *p, uint32_t v) {
    auto u = static_cast<typename UnitOf<W>::type>(v);
    memcpy(p, &u, W);
}

// Every lane of a word whose value is 0x80 or more, as a mask repeated over the lanes:
// the same in either byte order, as each lane is tested whole.
template <size_t W>
constexpr uint64_t NotAsciiMask() {
    return W == 1 ? 0x8080808080808080u : W == 2 ? 0xFF80FF80FF80FF80u : 0xFFFFFF80FFFFFF80u;
}

// Copies the ASCII units at the start of src (at most n of them) into dst as units of
// width T; the count copied.
template <size_t F, size_t T>
size_t CopyAsciiWords(const unsigned char *src, size_t n, unsigned char *dst) {
    constexpr size_t kLanes = 8 / F;
    size_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        uint64_t w;
        memcpy(&w, src + k * F, 8);
        if (w & NotAsciiMask<F>()) break;
        for (size_t j = 0; j < kLanes; ++j) StoreUnit<T>(dst + (k + j) * T, LoadUnit<F>(src + (k + j) * F));
    }
    while (k < n) {
        uint32_t u = LoadUnit<F>(src + k * F);
        if (u >= 0x80) break;
        StoreUnit<T>(dst + k * T, u);
        ++k;
    }
    return k;
}

#if defined(__SSE2__)
// The two conversions every text function makes, sixteen units a step.
template <size_t F, size_t T>
size_t CopyAsciiSse2(const unsigned char *src, size_t n, unsigned char *dst) {
    size_t k = 0;
    if constexpr (F == 1 && T == 2) {
        const __m128i zero = _mm_setzero_si128();
        for (; k + 16 <= n; k += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k));
            if (_mm_movemask_epi8(v) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * k), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * k + 16), _mm_unpackhi_epi8(v, zero));
        }
    } else if constexpr (F == 2 && T == 1) {
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        for (; k + 16 <= n; k += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * k));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * k + 16));
            __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), _mm_packus_epi16(a, b));
        }
    }
    return k + CopyAsciiWords<F, T>(src + k * F, n - k, dst + k * T);
}
#endif

#if defined(__x86_64__)
// Where AVX2 runs, UTF-16 without surrogates becomes UTF-8 eight units at a time: the
// one, two or three bytes of each unit are worked out in its own lane, and a shuffle
// closes the gaps. Blocks of ASCII go sixteen at a time, and blocks below U+0800 (Latin
// with accents, Greek, Cyrillic, Hebrew, Arabic) in 16-bit lanes.
bool HaveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// For each set of two-byte lanes among eight 16-bit lanes, the shuffle that writes every
// lane's first byte and, for those lanes, its second, in order; and how many bytes that
// is.
struct TwoByteOrder {
    unsigned char order[256][16];
    unsigned char length[256];
};

constexpr TwoByteOrder MakeTwoByteOrder() {
    TwoByteOrder t{};
    for (int m = 0; m < 256; ++m) {
        int at = 0;
        for (int k = 0; k < 8; ++k) {
            t.order[m][at++] = static_cast<unsigned char>(2 * k);
            if ((m >> k & 1) != 0) t.order[m][at++] = static_cast<unsigned char>(2 * k + 1);
        }
        t.length[m] = static_cast<unsigned char>(at);
        while (at < 16) t.order[m][at++] = 0x80;  // a zero byte, past the length
    }
    return t;
}

// The same for four 32-bit lanes of one to three bytes, by the lanes of two bytes or
// more (bits 0-3) and of three (bits 4-7).
struct ThreeByteOrder {
    unsigned char order[256][16];
    unsigned char length[256];
};

constexpr ThreeByteOrder MakeThreeByteOrder() {
    ThreeByteOrder t{};
    for (int m = 0; m < 256; ++m) {
        int at = 0;
        for (int k = 0; k < 4; ++k) {
            const int bytes = 1 + (m >> k & 1) + (m >> (k + 4) & 1);
            for (int j = 0; j < bytes; ++j) t.order[m][at++] = static_cast<unsigned char>(4 * k + j);
        }
        t.length[m] = static_cast<unsigned char>(at);
        while (at < 16) t.order[m][at++] = 0x80;
    }
    return t;
}

constexpr TwoByteOrder kTwoByteOrder = MakeTwoByteOrder();
constexpr ThreeByteOrder kThreeByteOrder = MakeThreeByteOrder();
static_assert(kTwoByteOrder.length[0] == 8 && kTwoByteOrder.length[0xFF] == 16 && kTwoByteOrder.order[0x01][2] == 2,
              "two-byte shuffles");
static_assert(kThreeByteOrder.length[0] == 4 && kThreeByteOrder.length[0xFF] == 12 && kThreeByteOrder.order[0x11][3] == 4,
              "three-byte shuffles");

// The UTF-8 of eight units below U+0800 at dst (sixteen bytes stored); its length.
// Each lane becomes its two bytes, the lead byte first in memory (x86 is little-endian);
// an ASCII lane keeps its unit, whose first byte is the character.
__attribute__((target("avx2"))) inline size_t TwoBytes(__m128i v, unsigned char *dst) {
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i trail = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i isAscii = _mm_cmpeq_epi16(_mm_min_epu16(v, _mm_set1_epi16(0x7F)), v);
    const __m128i bytes = _mm_blendv_epi8(_mm_or_si128(lead, _mm_slli_epi16(trail, 8)), v, isAscii);
    const unsigned two = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(isAscii, isAscii))) & 0xFF;
    const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kTwoByteOrder.order[two]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_shuffle_epi8(bytes, order));
    return kTwoByteOrder.length[two];
}

// The same for sixteen units, in 32 bytes.
__attribute__((target("avx2"))) inline size_t TwoBytes16(__m256i v, unsigned char *dst) {
    const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(v, 6), _mm256_set1_epi16(0xC0));
    const __m256i trail = _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i isAscii = _mm256_cmpeq_epi16(_mm256_min_epu16(v, _mm256_set1_epi16(0x7F)), v);
    const __m256i bytes = _mm256_blendv_epi8(_mm256_or_si256(lead, _mm256_slli_epi16(trail, 8)), v, isAscii);
    const unsigned two = ~static_cast<unsigned>(_mm_movemask_epi8(
                             _mm_packs_epi16(_mm256_castsi256_si128(isAscii), _mm256_extracti128_si256(isAscii, 1)))) &
                         0xFFFF;
    const unsigned first = two & 0xFF, second = two >> 8;
    const __m128i orderFirst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kTwoByteOrder.order[first]));
    const __m128i orderSecond = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kTwoByteOrder.order[second]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), orderFirst));
    const size_t at = kTwoByteOrder.length[first];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + at), _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), orderSecond));
    return at + kTwoByteOrder.length[second];
}

// Converts the units at src (at most n) while eight at a time hold no surrogate and 32
// bytes of room are left; the units taken, with *put the bytes written.
__attribute__((target("avx2"))) size_t UnitRunsAvx2(const unsigned char *src, size_t n, unsigned char *dst, size_t room,
                                                    size_t *put) {
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800)), surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m256i low6x = _mm256_set1_epi32(0x3F), trailMarkx = _mm256_set1_epi32(0x80);
    const __m256i lead2x = _mm256_set1_epi32(0xC0), lead3x = _mm256_set1_epi32(0xE0);
    const __m256i asciix = _mm256_set1_epi32(0x7F), belowx = _mm256_set1_epi32(0x7FF);
    size_t k = 0, o = 0;
    while (n - k >= 8 && room - o >= 32) {
        if (n - k >= 16) {
            // Sixteen units at a time while they are ASCII, or all below U+0800.
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 2 * k));
            if (_mm256_testz_si256(w, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o),
                                 _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
                o += 16;
                k += 16;
                continue;
            }
            if (_mm256_testz_si256(w, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
                o += TwoBytes16(w, dst + o);
                k += 16;
                continue;
            }
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate)) != 0) break;
        if (_mm_testz_si128(v, notAscii)) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + o), _mm_packus_epi16(v, v));
            o += 8;
        } else if (_mm_testz_si128(v, surrogateBits)) {
            o += TwoBytes(v, dst + o);
        } else {
            // Each unit in a 32-bit lane as its first, second and third byte, from the low end.
            const __m256i x = _mm256_cvtepu16_epi32(v);
            const __m256i twoUp = _mm256_cmpgt_epi32(x, asciix), threeUp = _mm256_cmpgt_epi32(x, belowx);
            const __m256i last = _mm256_or_si256(_mm256_and_si256(x, low6x), trailMarkx);
            const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 6), low6x), trailMarkx);
            const __m256i first = _mm256_blendv_epi8(
                _mm256_blendv_epi8(x, _mm256_or_si256(_mm256_srli_epi32(x, 6), lead2x), twoUp),
                _mm256_or_si256(_mm256_srli_epi32(x, 12), lead3x), threeUp);
            const __m256i second = _mm256_blendv_epi8(last, middle, threeUp);
            const __m256i bytes = _mm256_or_si256(_mm256_or_si256(first, _mm256_slli_epi32(second, 8)), _mm256_slli_epi32(last, 16));
            const unsigned two = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(twoUp)));
            const unsigned three = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(threeUp)));
            const unsigned low = (two & 0xF) | (three & 0xF) << 4, high = two >> 4 | (three >> 4) << 4;
            const __m128i orderLow = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kThreeByteOrder.order[low]));
            const __m128i orderHigh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kThreeByteOrder.order[high]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o), _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), orderLow));
            o += kThreeByteOrder.length[low];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o),
                             _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), orderHigh));
            o += kThreeByteOrder.length[high];
        }
        k += 8;
    }
    *put = o;
    return k;
}

// Where AVX2 runs, UTF-8 becomes UTF-16 32 bytes at a time, characters of any
// length. A window is first checked whole, pair of bytes by pair of bytes, by three
// lookups on their nibbles (each class of error a bit, a pair wrong when a bit survives
// all three) and a test that the second and third bytes after a lead of three or four
// are continuations; a window with anything wrong in it is left to the
// character-at-a-time loop, which refuses the text where the plain form does. In a
// window that passes, every byte is read as the last of its character: its payload
// bits, and those of the one or two bytes before while it is a continuation, make a
// 16-bit unit in its lane. Only the lanes that end a character are kept, and for a
// character of four bytes also its third, whose lane becomes the high surrogate and the
// last one's the low; each eight lanes are gathered by a shuffle. A window is taken up
// to the last character that starts in it, so that every byte taken was checked
// together with the byte after it, and the next window starts there.

// The classes of error: a pair of bytes is malformed when a bit is set in all three of
// the rows of its first byte's high nibble, its first byte's low nibble and its second
// byte's high nibble.
namespace pair_error {
constexpr unsigned char kTooShort = 0x01;      // a lead not followed by a continuation
constexpr unsigned char kTooLong = 0x02;       // a continuation after ASCII
constexpr unsigned char kOverlong3 = 0x04;     // E0 80..9F
constexpr unsigned char kTooLarge = 0x08;      // F4 90..BF, F5..FF 90..BF
constexpr unsigned char kSurrogate = 0x10;     // ED A0..BF
constexpr unsigned char kOverlong2 = 0x20;     // C0, C1
constexpr unsigned char kTooLarge1000 = 0x40;  // F5..FF 80..8F
constexpr unsigned char kOverlong4 = 0x40;     // F0 80..8F
constexpr unsigned char kTwoConts = 0x80;      // a continuation after a continuation: right
                                               // only two or three bytes after a long lead
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;  // the first byte's high nibble decides
constexpr unsigned char kLarge = kCarry | kTooLarge | kTooLarge1000;

// clang-format off
constexpr unsigned char kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0x00
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                      // 0x80
    kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,          // 0xC0
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};                             // 0xF0
constexpr unsigned char kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,  // 0x0
    kCarry | kTooLarge, kLarge, kLarge, kLarge,                                          // 0x4
    kLarge, kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge};        // 0x8
constexpr unsigned char kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,  // 0x00
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,             // 0x80
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                              // 0x90
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                              // 0xA0
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                              // 0xB0
    kTooShort, kTooShort, kTooShort, kTooShort};                                             // 0xC0
// The payload bits of a byte by its high nibble: ASCII, continuation, leads of two, three, four.
constexpr unsigned char kPayload[16] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                        0x3F, 0x3F, 0x3F, 0x3F, 0x1F, 0x1F, 0x0F, 0x07};
// clang-format on
}  // namespace pair_error

// For each set of eight 16-bit lanes, the shuffle that gathers them in order.
struct LaneGather {
    unsigned char order[256][16];
};

constexpr LaneGather MakeLaneGather() {
    LaneGather t{};
    for (int m = 0; m < 256; ++m) {
        int at = 0;
        for (int k = 0; k < 8; ++k) {
            if ((m >> k & 1) == 0) continue;
            t.order[m][at++] = static_cast<unsigned char>(2 * k);
            t.order[m][at++] = static_cast<unsigned char>(2 * k + 1);
        }
        while (at < 16) t.order[m][at++] = 0x80;
    }
    return t;
}

constexpr LaneGather kLaneGather = MakeLaneGather();
static_assert(kLaneGather.order[0x05][2] == 4 && kLaneGather.order[0x80][0] == 14 && kLaneGather.order[0xFF][15] == 15,
              "lane gathers");

// The bytes of x moved up n places across the whole register, zeros coming in: at each
// position, the byte n before it (none before the window, which starts at a character).
template <int N>
__attribute__((target("avx2"))) inline __m256i Before(__m256i x) {
    return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i Table32(const unsigned char (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table)));
}

// Converts the UTF-8 at src (n bytes, from the start of a character) while windows of
// 32 are well formed and 64 bytes of room are left; the bytes taken, whole characters,
// with *put the bytes written.
__attribute__((target("avx2"))) size_t Utf8RunsAvx2(const unsigned char *src, size_t n, unsigned char *dst, size_t room,
                                                    size_t *put) {
    using namespace pair_error;
    const __m256i firstHigh = Table32(kFirstHigh), firstLow = Table32(kFirstLow), secondHigh = Table32(kSecondHigh);
    const __m256i payloadBits = Table32(kPayload);
    const __m256i nibble = _mm256_set1_epi8(0x0F), top = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i firstLead = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i leadOf3 = _mm256_set1_epi8(static_cast<char>(0xE0)), leadOf4 = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i low10 = _mm256_set1_epi16(0x3FF), lowSurrogate = _mm256_set1_epi16(static_cast<short>(0xDC00));
    const __m256i highSurrogate = _mm256_set1_epi16(static_cast<short>(0xD7C0));  // 0xD800 less 0x10000 >> 10
    size_t k = 0, o = 0;
    while (n - k >= 32 && room - o >= 64) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + k));
        if (_mm256_movemask_epi8(b) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + o), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + o + 32), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
            k += 32;
            o += 64;
            continue;
        }
        const __m256i prev1 = Before<1>(b);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble);
        const __m256i pairs = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(secondHigh, high));
        const __m256i from3 = _mm256_cmpeq_epi8(_mm256_max_epu8(b, leadOf3), b);
        const __m256i from4 = _mm256_cmpeq_epi8(_mm256_max_epu8(b, leadOf4), b);
        const __m256i third4 = Before<2>(from4), fourth4 = Before<3>(from4);
        const __m256i mustFollow = _mm256_and_si256(_mm256_or_si256(Before<2>(from3), fourth4), top);
        const __m256i wrong = _mm256_xor_si256(pairs, mustFollow);
        if (!_mm256_testz_si256(wrong, wrong)) break;
        const __m256i cont = _mm256_cmpgt_epi8(firstLead, b);  // 0x80..0xBF: as signed bytes, those below 0xC0
        const unsigned starts = ~static_cast<unsigned>(_mm256_movemask_epi8(cont)) & 0xFFFFFFFEu;
        if (starts == 0) break;
        const unsigned last = 31 - static_cast<unsigned>(__builtin_clz(starts));  // the window is taken up to here
        // Each lane's unit as its two bytes: the low one from its own payload and the
        // byte before, the high one from the byte before and the one before that.
        const __m256i payload = _mm256_and_si256(b, _mm256_shuffle_epi8(payloadBits, high));
        const __m256i one = _mm256_and_si256(cont, Before<1>(payload));
        const __m256i two = _mm256_and_si256(_mm256_and_si256(cont, Before<1>(cont)), Before<2>(payload));
        const __m256i lowBytes =
            _mm256_or_si256(payload, _mm256_and_si256(_mm256_slli_epi16(one, 6), _mm256_set1_epi8(static_cast<char>(0xC0))));
        const __m256i highBytes = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(one, 2), nibble),
                                                  _mm256_and_si256(_mm256_slli_epi16(two, 4), _mm256_set1_epi8(static_cast<char>(0xF0))));
        // Positions 0-7 and 16-23, then 8-15 and 24-31, in 16-bit lanes; of four bytes,
        // the last lane holds the low ten bits, the third the code point but its low six.
        __m256i units[2] = {_mm256_unpacklo_epi8(lowBytes, highBytes), _mm256_unpackhi_epi8(lowBytes, highBytes)};
        const __m256i lastOf4[2] = {_mm256_unpacklo_epi8(fourth4, fourth4), _mm256_unpackhi_epi8(fourth4, fourth4)};
        const __m256i thirdOf4[2] = {_mm256_unpacklo_epi8(third4, third4), _mm256_unpackhi_epi8(third4, third4)};
        for (int h = 0; h < 2; ++h) {
            __m256i u = _mm256_blendv_epi8(units[h], _mm256_or_si256(_mm256_and_si256(units[h], low10), lowSurrogate), lastOf4[h]);
            units[h] = _mm256_blendv_epi8(u, _mm256_add_epi16(_mm256_srli_epi16(u, 4), highSurrogate), thirdOf4[h]);
        }
        const unsigned keep = ((starts >> 1) | static_cast<unsigned>(_mm256_movemask_epi8(third4))) & ((1u << last) - 1);
        const __m128i groups[4] = {_mm256_castsi256_si128(units[0]), _mm256_castsi256_si128(units[1]),
                                   _mm256_extracti128_si256(units[0], 1), _mm256_extracti128_si256(units[1], 1)};
        for (int g = 0; g < 4; ++g) {
            const unsigned lanes = keep >> (8 * g) & 0xFF;
            const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLaneGather.order[lanes]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o), _mm_shuffle_epi8(groups[g], order));
            o += 2 * static_cast<size_t>(__builtin_popcount(lanes));
        }
        k += last;
    }
    *put = o;
    return k;
}
#endif

template <size_t F, size_t T>
size_t CopyAscii(const unsigned char *src, size_t n, unsigned char *dst, Kernel kernel) {
#if defined(__SSE2__)
    if (kernel != Kernel::Word && ((F == 1 && T == 2) || (F == 2 && T == 1))) return CopyAsciiSse2<F, T>(src, n, dst);
#else
    (void)kernel;
#endif
    return CopyAsciiWords<F, T>(src, n, dst);
}

// One character that is not ASCII (or ASCII that did not fit a run): its code point and
// the bytes it takes; 0 bytes when the text is not well-formed there.
template <size_t F>
size_t DecodeOne(const unsigned char *p, size_t left, uint32_t *c) {
    if constexpr (F == 1) {
        const unsigned char b = p[0];
        if (b < 0x80) {
            *c = b;
            return 1;
        }
        const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (len == 0 || b > 0xF4 || left < len) return 0;
        uint32_t v = b & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80) return 0;
            v = v << 6 | (p[k] & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (v < least[len] || !IsScalar(v)) return 0;
        *c = v;
        return len;
    } else if constexpr (F == 2) {
        const uint32_t u = LoadUnit<2>(p);
        if (u < 0xD800 || u > 0xDFFF) {
            *c = u;
            return 2;
        }
        if (u > 0xDBFF || left < 4) return 0;
        const uint32_t low = LoadUnit<2>(p + 2);
        if (low < 0xDC00 || low > 0xDFFF) return 0;
        *c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        return 4;
    } else {
        const uint32_t v = LoadUnit<4>(p);
        if (!IsScalar(v)) return 0;
        *c = v;
        return 4;
    }
}

// The bytes written, or 0 when fewer than the character needs are left.
template <size_t T>
size_t EncodeOne(uint32_t c, unsigned char *o, size_t room) {
    if constexpr (T == 1) {
        const size_t len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (room < len) return 0;
        switch (len) {
            case 1: o[0] = static_cast<unsigned char>(c); break;
            case 2:
                o[0] = static_cast<unsigned char>(0xC0 | c >> 6);
                o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                break;
            case 3:
                o[0] = static_cast<unsigned char>(0xE0 | c >> 12);
                o[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                break;
            default:
                o[0] = static_cast<unsigned char>(0xF0 | c >> 18);
                o[1] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
                o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        return len;
    } else if constexpr (T == 2) {
        if (c < 0x10000) {
            if (room < 2) return 0;
            StoreUnit<2>(o, c);
            return 2;
        }
        if (room < 4) return 0;
        StoreUnit<2>(o, 0xD800 + ((c - 0x10000) >> 10));
        StoreUnit<2>(o + 2, 0xDC00 + ((c - 0x10000) & 0x3FF));
        return 4;
    } else {
        if (room < 4) return 0;
        StoreUnit<4>(o, c);
        return 4;
    }
}

// The most bytes one unit of width F can become in width T: an ASCII unit of UTF-8 as
// UTF-32 (4), a unit of UTF-16 from U+0800 up as UTF-8 (3), and so on.
constexpr size_t MostPerUnit(size_t f, size_t t) { return f == 1 ? t : f == 2 ? (t == 1 ? 3 : t) : 4; }

template <size_t F, size_t T>
UnicodeResult Transcode(const unsigned char *in, size_t n, unsigned char *out, size_t room, size_t *written,
                        Kernel kernel) {
    if (n % F != 0) return UnicodeResult::Malformed;
    size_t i = 0;
    size_t o = 0;
    while (i < n) {
        // Where AVX2 runs, UTF-16 becomes UTF-8 a vector at a time up to a surrogate or
        // the last few units, which the loops below take; elsewhere runs are of ASCII.
        bool unitRuns = false, charRuns = false;
#if defined(__x86_64__)
        if constexpr (F == 2 && T == 1) {
            if (kernel == Kernel::Best && HaveAvx2()) {
                unitRuns = true;
                size_t put = 0;
                i += 2 * UnitRunsAvx2(in + i, (n - i) / 2, out + o, room - o, &put);
                o += put;
            }
        }
        if constexpr (F == 1 && T == 2) {
            if (kernel == Kernel::Best && HaveAvx2()) {
                charRuns = true;
                size_t put = 0;
                i += Utf8RunsAvx2(in + i, n - i, out + o, room - o, &put);
                o += put;
            }
        }
#endif
        auto starts = [&](uint32_t u) { return unitRuns ? (u & 0xF800) != 0xD800 : u < 0x80; };
        const size_t left = (n - i) / F, fit = (room - o) / T;
        const size_t run = CopyAscii<F, T>(in + i, left < fit ? left : fit, out + o, kernel);
        i += run * F;
        o += run * T;
        // Characters one at a time from here, until two units in a row could start a run:
        // in text of other scripts, a run looked for at each character would end at once.
        // Runs of UTF-8 by the vector take any character, so they resume past the window
        // they left (which is malformed, or the text's or the room's last few bytes).
        const size_t resume = i + 32;
        while (i < n) {
            uint32_t c;
            const size_t taken = DecodeOne<F>(in + i, n - i, &c);
            if (taken == 0) return UnicodeResult::Malformed;
            const size_t put = EncodeOne<T>(c, out + o, room - o);
            if (put == 0) return UnicodeResult::TooLong;
            i += taken;
            o += put;
            if (charRuns) {
                if (i >= resume) break;
            } else if (n - i >= 2 * F && starts(LoadUnit<F>(in + i)) && starts(LoadUnit<F>(in + i + F))) {
                break;
            }
        }
    }
    *written = o;
    return UnicodeResult::Done;
}

template <size_t F>
UnicodeResult TranscodeFrom(const unsigned char *in, size_t n, uint32_t to, unsigned char *out, size_t room,
                            size_t *written, Kernel kernel) {
    switch (Width(to)) {
        case 1: return Transcode<F, 1>(in, n, out, room, written, kernel);
        case 2: return Transcode<F, 2>(in, n, out, room, written, kernel);
        default: return Transcode<F, 4>(in, n, out, room, written, kernel);
    }
}

}  // namespace

bool IsUnicodeForm(uint32_t code) { return code == EncodingUTF8 || code == EncodingUTF16 || code == EncodingUTF32; }

std::optional<std::string> ConvertUnicodePlain(std::string_view bytes, uint32_t from, uint32_t to) {
    std::u32string points;
    bool ok = from == EncodingUTF8    ? PlainDecodeUtf8(bytes, &points)
              : from == EncodingUTF16 ? PlainDecodeUtf16(bytes, &points)
                                      : PlainDecodeUtf32(bytes, &points);
    if (!ok) return std::nullopt;
    return PlainEncode(points, to);
}

size_t UnicodeRoom(size_t length, uint32_t from, uint32_t to) {
    const size_t units = length / Width(from);
    const size_t most = MostPerUnit(Width(from), Width(to));
    return units > kMaxLength / most ? kMaxLength : units * most;
}

UnicodeResult ConvertUnicodeInto(std::string_view bytes, uint32_t from, uint32_t to, unsigned char *out, size_t room,
                                 size_t *written, Kernel kernel) {
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    switch (Width(from)) {
        case 1: return TranscodeFrom<1>(in, bytes.size(), to, out, room, written, kernel);
        case 2: return TranscodeFrom<2>(in, bytes.size(), to, out, room, written, kernel);
        default: return TranscodeFrom<4>(in, bytes.size(), to, out, room, written, kernel);
    }
}

std::optional<std::string> ConvertUnicode(std::string_view bytes, uint32_t from, uint32_t to, Kernel kernel) {
    const size_t room = UnicodeRoom(bytes.size(), from, to);
    auto *scratch = static_cast<unsigned char *>(std::malloc(room ? room : 1));
    if (scratch == nullptr) return std::nullopt;
    size_t written = 0;
    std::optional<std::string> text;
    if (ConvertUnicodeInto(bytes, from, to, scratch, room, &written, kernel) == UnicodeResult::Done) {
        text.emplace(reinterpret_cast<const char *>(scratch), written);
    }
    std::free(scratch);
    return text;
}

}  // namespace devhost::internal
