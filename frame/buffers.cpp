// ByteBuffer and Utf16Buffer. Growth asks for 4096 bytes more than the append needs and
// then believes only the size the block reports; a growth that is refused throws the
// whole buffer away, so that a caller can never return a truncated result.
#include "frame/buffers.h"

#include <cstring>

namespace {

constexpr int64_t kGrowthStep = 4096;

// Makes room for needed bytes, asking for needed + 4096 when it must grow. False (and
// the block is gone) when the block cannot be made large enough.
bool Reserve(Handle *block, int32_t *capacity, int64_t needed) {
    if (needed <= *capacity) return true;
    int64_t asked = needed + kGrowthStep;
    if (asked <= INT32_MAX) {
        SetHandleSize(*block, static_cast<int32_t>(asked));
        *capacity = GetHandleSize(*block);
        if (needed <= *capacity) return true;
    }
    DisposeHandle(*block);
    *block = nullptr;
    *capacity = 0;
    return false;
}

}  // namespace

bool ByteBufferInit(ByteBuffer *buffer, int32_t capacity) {
    buffer->encoding = EncodingUTF8;
    buffer->used = 0;
    buffer->block = NewHandle(capacity);
    buffer->capacity = buffer->block != nullptr ? capacity : 0;
    return buffer->block != nullptr;
}

void ByteBufferAppend(ByteBuffer *buffer, const void *bytes, int32_t count) {
    if (count <= 0 || buffer->block == nullptr) return;
    int64_t needed = static_cast<int64_t>(buffer->used) + count + 4;
    if (!Reserve(&buffer->block, &buffer->capacity, needed)) {
        buffer->used = 0;
        return;
    }
    HLock(buffer->block);
    memcpy(*buffer->block + buffer->used, bytes, static_cast<size_t>(count));
    buffer->used += count;
    HUnlock(buffer->block);
}

void ByteBufferAppendByte(ByteBuffer *buffer, unsigned char byte) {
    ByteBufferAppend(buffer, &byte, 1);
}

void ByteBufferAppendText(ByteBuffer *buffer, const char *text) {
    if (text == nullptr) return;
    size_t n = strlen(text);
    if (n > INT32_MAX) n = INT32_MAX;
    ByteBufferAppend(buffer, text, static_cast<int32_t>(n));
}

HostString ByteBufferFinish(ByteBuffer *buffer) {
    if (buffer->block == nullptr) return nullptr;
    HLock(buffer->block);
    HostString result = MakeHostString(*buffer->block, buffer->used, buffer->encoding);
    HUnlock(buffer->block);
    DisposeHandle(buffer->block);
    buffer->block = nullptr;
    buffer->used = 0;
    buffer->capacity = 0;
    return result;
}

bool Utf16BufferInit(Utf16Buffer *buffer, int32_t capacity) {
    buffer->count = 0;
    buffer->block = NewHandle(capacity);
    buffer->capacity = buffer->block != nullptr ? capacity : 0;
    return buffer->block != nullptr;
}

namespace {

// Room for n more units after count, with the 8-byte margin.
bool Utf16Reserve(Utf16Buffer *buffer, int64_t n) {
    int64_t needed = 2 * (static_cast<int64_t>(buffer->count) + n) + 8;
    if (Reserve(&buffer->block, &buffer->capacity, needed)) return true;
    buffer->count = 0;
    return false;
}

void StoreUnit(Utf16Buffer *buffer, uint16_t unit) {
    memcpy(*buffer->block + 2 * static_cast<size_t>(buffer->count), &unit, 2);
    ++buffer->count;
}

}  // namespace

void Utf16BufferAppendUnit(Utf16Buffer *buffer, uint16_t unit) {
    if (buffer->block == nullptr || !Utf16Reserve(buffer, 1)) return;
    HLock(buffer->block);
    StoreUnit(buffer, unit);
    HUnlock(buffer->block);
}

void Utf16BufferAppendEntity(Utf16Buffer *buffer, const char *name) {
    if (buffer->block == nullptr) return;
    size_t n = strlen(name);
    // The 8-byte margin covers the '&' and ';' around the name.
    if (!Utf16Reserve(buffer, static_cast<int64_t>(n))) return;
    HLock(buffer->block);
    StoreUnit(buffer, '&');
    for (size_t i = 0; i < n; ++i) StoreUnit(buffer, static_cast<unsigned char>(name[i]));
    StoreUnit(buffer, ';');
    HUnlock(buffer->block);
}

HostString Utf16BufferFinish(Utf16Buffer *buffer) {
    if (buffer->block == nullptr) return nullptr;
    HLock(buffer->block);
    int64_t bytes = 2 * static_cast<int64_t>(buffer->count);
    HostString result =
        bytes <= INT32_MAX ? MakeHostString(*buffer->block, static_cast<int32_t>(bytes), EncodingUTF16)
                           : nullptr;
    HUnlock(buffer->block);
    DisposeHandle(buffer->block);
    buffer->block = nullptr;
    buffer->count = 0;
    buffer->capacity = 0;
    return result;
}
