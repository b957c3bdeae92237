/*
 * Wraps C libraries behind one function type, so that the benchmark table can time them on the
 * inputs the plug-in's functions get. Each factory returns a name and a plain function pointer;
 * where the build switch for a library is off, the pointer is null and the name remains. Most
 * wrappers write into a string the caller keeps between calls, which Room only ever enlarges, so
 * the returned length and not the string's size tells how much was written. The iconv descriptors
 * and the curl handle are created at first use and then reused.
 */
#include "bench/peers.h"

#include <iconv.h>

#include <cstring>

#if RBSTRINGS_BENCH_OPENSSL
#include <openssl/crypto.h>
#endif
#if RBSTRINGS_BENCH_CURL
#include <curl/curl.h>
#endif
#if RBSTRINGS_BENCH_GMIME
#include <gmime/gmime.h>
#endif
#if RBSTRINGS_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#endif

namespace bench::peer {
namespace {

// The output string is sized by the caller's first call and reused: growing it is not the
// peer's work.
char *Room(std::string *out, size_t n) {
    // A string already large enough is left alone, so after the largest input no call allocates
    // here.
    if (out->size() < n) out->resize(n);
    return &(*out)[0];
}

// The encoding names are template arguments, so each pair has its own instantiation with its own
// descriptor, and the wrapper still fits a plain function pointer.
template <const char *From, const char *To>
size_t Iconv(std::string_view in, std::string *out) {
    // What the target cannot hold is skipped, as the plug-in's encoders drop it.
    static iconv_t cd = iconv_open((std::string(To) + "//IGNORE").c_str(), From);
    // Puts the descriptor back into its initial state, so nothing of the previous input carries
    // over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in.data());
    // Four bytes of output for each byte of input is more than any pair here needs; the worst
    // case, a CP1252 byte that becomes three bytes of UTF-8, takes three.
    size_t left = in.size(), room = 4 * in.size() + 16;
    char *start = Room(out, room), *dst = start;
    while (left > 0) {
        // After an error the conversion goes on from where it stopped. Only when a call has
        // consumed nothing is a byte skipped, so each round shortens the input and the loop ends.
        size_t before = left;
        if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1)) break;
        if (left == before) {  // a byte it cannot read at all
            ++src;
            --left;
        }
    }
    return static_cast<size_t>(dst - start);
}

// Arrays at namespace scope, because a string literal cannot be a template argument.
constexpr char kUtf8[] = "UTF-8";
constexpr char kUtf16[] = "UTF-16LE";
constexpr char kLatin1[] = "ISO-8859-1";
constexpr char kCp1252[] = "CP1252";

}  // namespace

Peer Latin1ToUtf8() { return {"iconv", Iconv<kLatin1, kUtf8>}; }
Peer Cp1252ToUtf8() { return {"iconv", Iconv<kCp1252, kUtf8>}; }
Peer Utf8ToLatin1() { return {"iconv", Iconv<kUtf8, kLatin1>}; }
Peer Utf8ToCp1252() { return {"iconv", Iconv<kUtf8, kCp1252>}; }
Peer Utf8ToUtf16() { return {"iconv", Iconv<kUtf8, kUtf16>}; }
Peer Utf16ToUtf8() { return {"iconv", Iconv<kUtf16, kUtf8>}; }

#if RBSTRINGS_BENCH_OPENSSL
Peer HexEncode() {
    return {"OpenSSL", [](std::string_view in, std::string *out) -> size_t {
                size_t length = 0;
                // Two digits a byte and one place for the terminating zero that the library
                // writes.
                char *to = Room(out, 2 * in.size() + 1);
                OPENSSL_buf2hexstr_ex(to, 2 * in.size() + 1, &length, reinterpret_cast<const unsigned char *>(in.data()),
                                      in.size(), '\0');
                return length;
            }};
}
Peer HexDecode() {
    return {"OpenSSL", [](std::string_view in, std::string *out) -> size_t {
                // The peer reads a NUL-terminated text; the copy is made outside its loop.
                size_t length = 0;
                unsigned char *to = reinterpret_cast<unsigned char *>(Room(out, in.size() / 2 + 1));
                // The input view must have a zero right after its end. In the suite it does,
                // because a prepared argument is stored by Own, which appends one.
                OPENSSL_hexstr2buf_ex(to, in.size() / 2 + 1, &length, in.data(), '\0');
                return length;
            }};
}
#else
// The name stays, so the table can list the library as absent.
Peer HexEncode() { return {"OpenSSL", nullptr}; }
Peer HexDecode() { return {"OpenSSL", nullptr}; }
#endif

#if RBSTRINGS_BENCH_CURL
namespace {
// One handle serves both URL functions.
CURL *Curl() {
    static CURL *handle = curl_easy_init();
    return handle;
}
}  // namespace
Peer UrlEscape() {
    return {"libcurl", [](std::string_view in, std::string *) -> size_t {
                char *r = curl_easy_escape(Curl(), in.data(), static_cast<int>(in.size()));
                // The result is measured by its terminator, which works because a zero byte in the
                // input comes out as "%00". The library allocates the result, so its allocation
                // and release are part of this peer's time.
                size_t n = r ? strlen(r) : 0;
                curl_free(r);
                return n;
            }};
}
Peer UrlUnescape() {
    return {"libcurl", [](std::string_view in, std::string *) -> size_t {
                // The length comes back through n because decoded bytes may include zeros.
                int n = 0;
                char *r = curl_easy_unescape(Curl(), in.data(), static_cast<int>(in.size()), &n);
                curl_free(r);
                return static_cast<size_t>(n);
            }};
}
#else
Peer UrlEscape() { return {"libcurl", nullptr}; }
Peer UrlUnescape() { return {"libcurl", nullptr}; }
#endif

#if RBSTRINGS_BENCH_GMIME
Peer QpEncode() {
    return {"GMime", [](std::string_view in, std::string *out) -> size_t {
                // A byte takes up to three characters as an escape, and soft line breaks come on
                // top.
                unsigned char *to = reinterpret_cast<unsigned char *>(Room(out, 4 * in.size() + 64));
                // The encoder starts from -1, the decoder below from 0. state and save carry what
                // the step call has left pending to the close call, which writes it after the
                // first n bytes.
                int state = -1;
                guint32 save = 0;
                const auto *from = reinterpret_cast<const unsigned char *>(in.data());
                size_t n = g_mime_encoding_quoted_encode_step(from, in.size(), to, &state, &save);
                n += g_mime_encoding_quoted_encode_close(nullptr, 0, to + n, &state, &save);
                return n;
            }};
}
Peer QpDecode() {
    return {"GMime", [](std::string_view in, std::string *out) -> size_t {
                unsigned char *to = reinterpret_cast<unsigned char *>(Room(out, in.size() + 64));
                int state = 0;
                guint32 save = 0;
                return g_mime_encoding_quoted_decode_step(reinterpret_cast<const unsigned char *>(in.data()), in.size(),
                                                          to, &state, &save);
            }};
}
#else
Peer QpEncode() { return {"GMime", nullptr}; }
Peer QpDecode() { return {"GMime", nullptr}; }
#endif

#if RBSTRINGS_BENCH_LIBXML2
Peer HtmlEncode() {
    return {"libxml2", [](std::string_view in, std::string *out) -> size_t {
                // Named references for what HTML names, numeric ones for the rest.
                int room = static_cast<int>(10 * in.size() + 64);
                // Both lengths go in and out: room enters as the capacity and returns as the
                // number of bytes written.
                int length = static_cast<int>(in.size());
                unsigned char *to = reinterpret_cast<unsigned char *>(Room(out, static_cast<size_t>(room)));
                htmlEncodeEntities(to, &room, reinterpret_cast<const unsigned char *>(in.data()), &length, 0);
                return static_cast<size_t>(room);
            }};
}
#else
Peer HtmlEncode() { return {"libxml2", nullptr}; }
#endif

}  // namespace bench::peer
