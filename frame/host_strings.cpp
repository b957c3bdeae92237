// Making new host strings with their tags.
#include "frame/host.h"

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
