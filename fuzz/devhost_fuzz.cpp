// The development host's conversion among UTF-8, UTF-16 and UTF-32: both run-copying
// forms against the plain one, at the offsets and with the room the input chooses, and
// REALConvertString (which writes into the new string directly, and leaves malformed
// text to iconv) against the host's ConvertBytes.
#include <cstring>
#include <vector>

#include "devhost/internal.h"
#include "fuzz/fuzz_support.h"

namespace {

typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);

const uint32_t kForms[] = {EncodingUTF8, EncodingUTF16, EncodingUTF32};

void Forms(uint32_t from, uint32_t to, uint8_t where, const std::string &text) {
    const auto plain = devhost::internal::ConvertUnicodePlain(text, from, to);
    const size_t room = devhost::internal::UnicodeRoom(text.size(), from, to);
    std::vector<unsigned char> in(text.size() + 16), out(room + 16);
    const size_t inOffset = where & 15, outOffset = where >> 4;
    if (!text.empty()) std::memcpy(in.data() + inOffset, text.data(), text.size());
    const std::string_view source(reinterpret_cast<const char *>(in.data() + inOffset), text.size());
    for (auto kernel : {devhost::internal::Kernel::Best, devhost::internal::Kernel::Word}) {
        size_t written = 0;
        auto result = devhost::internal::ConvertUnicodeInto(source, from, to, out.data() + outOffset, room, &written,
                                                             kernel);
        if (!plain) {
            fuzz::Check(result == devhost::internal::UnicodeResult::Malformed, "malformed text refused");
            continue;
        }
        fuzz::Check(result == devhost::internal::UnicodeResult::Done, "well-formed text converted");
        fuzz::Check(std::string(reinterpret_cast<const char *>(out.data() + outOffset), written) == *plain,
                    "run-copying conversion against the plain one");
        if (written == 0) continue;
        result = devhost::internal::ConvertUnicodeInto(source, from, to, out.data() + outOffset, written - 1,
                                                       &written, kernel);
        fuzz::Check(result == devhost::internal::UnicodeResult::TooLong, "a byte short is too long");
    }

    static auto convert = reinterpret_cast<ConvertFunction>(devhost::Resolve("REALConvertString"));
    HostString s = fuzz::Make(text, from);
    fuzz::Taken converted = fuzz::Take(convert(s, to));
    devhost::Release(s);
    const auto expected = devhost::ConvertBytes(text, from, to);
    fuzz::Check(!converted.nil && expected && converted.bytes == *expected && converted.encoding == to,
                "the host's conversion against ConvertBytes");
    fuzz::Check(!plain || converted.bytes == *plain, "well-formed text converted directly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t pair = in.Byte();
    const uint8_t where = in.Byte();
    const uint32_t from = kForms[pair % 3];
    const uint32_t to = kForms[(pair % 3 + 1 + pair / 3 % 2) % 3];  // never the same form
    Forms(from, to, where, in.Rest());
    fuzz::CheckNothingLeft(0);
    return 0;
}
