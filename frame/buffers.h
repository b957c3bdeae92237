// Growable output buffers over Memory Manager blocks, for functions whose output length
// is not known in advance. Call order: one Init, any appends, one Finish; Finish releases
// the block on every path. A buffer whose Init or growth failed is dead: appends are
// ignored and Finish gives nil, never a truncated result.
#pragma once

#include <cstdint>

#include "frame/host.h"
#include "platform/memory_manager.h"

struct ByteBuffer {
    Handle block;
    int32_t used;
    int32_t capacity;
    uint32_t encoding;  // given to the result; Init sets EncodingUTF8
};

struct Utf16Buffer {
    Handle block;
    int32_t count;     // code units written
    int32_t capacity;  // bytes
};

bool ByteBufferInit(ByteBuffer *buffer, int32_t capacity);
void ByteBufferAppend(ByteBuffer *buffer, const void *bytes, int32_t count);
void ByteBufferAppendByte(ByteBuffer *buffer, unsigned char byte);
void ByteBufferAppendText(ByteBuffer *buffer, const char *text);  // nil appends nothing
HostString ByteBufferFinish(ByteBuffer *buffer);

bool Utf16BufferInit(Utf16Buffer *buffer, int32_t capacity);
void Utf16BufferAppendUnit(Utf16Buffer *buffer, uint16_t unit);
// Appends '&', name, ';' as code units; name is 7-bit ASCII, never nil.
void Utf16BufferAppendEntity(Utf16Buffer *buffer, const char *name);
// Built as EncodingUTF16, so the result reaches the caller as UTF-8.
HostString Utf16BufferFinish(Utf16Buffer *buffer);
