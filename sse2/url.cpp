// The SSE2 form of the URL decoder: the word form's copy, sixteen bytes at a time. SSE2
// has no byte shuffle, so the encoder here is the word form's.
#include "frame/cpu.h"
#include "frame/x86.h"
#include "transfer/url_codec.h"
#include "transfer/url_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
size_t UrlDecodeBytesSse2(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    const __m128i percent = _mm_set1_epi8('%'), plusSign = _mm_set1_epi8(form ? '+' : '%');
    unsigned char *w = out;
    size_t i = 0;
    // As the word form, sixteen bytes at a time; eighteen must remain.
    while (n - i >= 18) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, plusSign))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w), v);
        if (mask == 0) {
            w += 16;
            i += 16;
            continue;
        }
        unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        w += k;
        i += k;
        UrlDecodeOne(in, &i, plus, &w);
    }
    return UrlDecodeTail(in, i, n, form, w, out);
}

const UrlBytesForm kUrlDecodeSse2 = UrlDecodeBytesSse2;
RBSTRINGS_SSE2_END
#endif
