// Reading the host's string records, and making new host strings with their tags.
#include "frame/host.h"

namespace {

// What a nil string's text reads as; never written.
const unsigned char kEmptyText[1] = {0};

}  // namespace

const unsigned char *HostStringData(HostString s) {
    return s != nullptr ? s->storage + 1 : kEmptyText;
}

int32_t HostStringLength(HostString s) { return s != nullptr ? s->length : 0; }

uint32_t HostStringEncoding(HostString s) { return s != nullptr ? s->encoding : 0; }

HostString MakeHostString(const void *bytes, int32_t length, uint32_t encoding) {
    if (bytes == nullptr || length <= 0) return nullptr;
    HostString s = REALBuildString(bytes, length);
    if (s == nullptr) return nullptr;
    REALSetStringEncoding(s, encoding);
    if (encoding != EncodingUTF16 && encoding != EncodingUTF32) return s;
    // Unicode results reach REALbasic code in one form, UTF-8, whatever width they were
    // built in here.
    HostString converted = REALConvertString(s, EncodingUTF8);
    REALUnlockString(s);
    return converted;
}
