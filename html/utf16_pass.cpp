#include "html/utf16_pass.h"

HostString RunUtf16Pass(HostString s, Utf16Pass pass, Utf16FirstBlock firstBlock) {
    if (s == nullptr) return nullptr;
    HostString u = REALConvertString(s, EncodingUTF16);
    if (u == nullptr) return nullptr;
    const int32_t length = HostStringLength(u);
    if (length < 2) {  // no unit: the result is empty, which the host gets as nil
        REALUnlockString(u);
        return nullptr;
    }
    Utf16Buffer buffer;
    unsigned char room[kUtf16PassOnStack];
    const int64_t first = firstBlock(length);
    if (first <= kUtf16PassOnStack) {
        Utf16BufferInitIn(&buffer, room, kUtf16PassOnStack);
    } else if (!Utf16BufferInit(&buffer, first)) {
        REALUnlockString(u);
        return nullptr;
    }
    pass(HostStringData(u), length / 2, &buffer);  // an odd last byte is no unit
    REALUnlockString(u);
    return Utf16BufferFinish(&buffer);
}

bool Utf16WriterGrow(Utf16Writer *w, int64_t end) {
    Utf16WriterUnlock(w);
    Utf16BufferReach(w->buffer, end, BlockGrowth{0, 0});
    Utf16WriterLock(w);
    return w->at != nullptr;
}
