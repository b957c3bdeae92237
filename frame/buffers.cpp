// The growable block under every output buffer, and the ByteBuffer and Utf16Buffer built
// on it. A growth that is refused throws the whole block away, so that a caller can never
// return a truncated result.
#include "frame/buffers.h"

#include <cstring>

namespace {

constexpr BlockGrowth kByteBufferGrowth = {4, 4096};
// The margin leaves room for the '&' and ';' of an entity beyond its name.
constexpr BlockGrowth kUtf16BufferGrowth = {8, 4096};

void DropBlock(Handle *block, int32_t *capacity) {
    DisposeHandle(*block);
    *block = nullptr;
    *capacity = 0;
}

}  // namespace

bool StartBlock(Handle *block, int32_t *capacity, int64_t size) {
    int32_t asked = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    *block = NewHandle(asked);
    *capacity = *block != nullptr ? asked : 0;
    return *block != nullptr;
}

bool GrowBlock(Handle *block, int32_t *capacity, int64_t end, BlockGrowth growth) {
    if (*block == nullptr) return false;
    if (end > INT32_MAX) {
        DropBlock(block, capacity);
        return false;
    }
    int64_t needed = end + growth.margin;
    if (needed > INT32_MAX) needed = INT32_MAX;
    if (needed <= *capacity) return true;
    int64_t asked = needed + growth.step;
    SetHandleSize(*block, static_cast<int32_t>(asked > INT32_MAX ? INT32_MAX : asked));
    *capacity = GetHandleSize(*block);
    if (needed <= *capacity) return true;
    DropBlock(block, capacity);
    return false;
}

int64_t BlockRoom(int32_t capacity, int64_t end, BlockGrowth growth) {
    return (capacity == INT32_MAX ? capacity : static_cast<int64_t>(capacity) - growth.margin) - end;
}

HostString FinishBlock(Handle *block, int32_t *capacity, int32_t length, uint32_t encoding) {
    if (*block == nullptr) return nullptr;
    HLock(*block);
    HostString result = MakeHostString(*(*block), length, encoding);
    HUnlock(*block);
    DropBlock(block, capacity);
    return result;
}

bool ByteBufferInitWith(ByteBuffer *buffer, int64_t capacity, uint32_t encoding, BlockGrowth growth) {
    buffer->encoding = encoding;
    buffer->growth = growth;
    buffer->used = 0;
    return StartBlock(&buffer->block, &buffer->capacity, capacity);
}

bool ByteBufferInit(ByteBuffer *buffer, int64_t capacity) {
    return ByteBufferInitWith(buffer, capacity, EncodingUTF8, kByteBufferGrowth);
}

void ByteBufferAppend(ByteBuffer *buffer, const void *bytes, int32_t count) {
    if (count <= 0 || buffer->block == nullptr) return;
    if (!GrowBlock(&buffer->block, &buffer->capacity, static_cast<int64_t>(buffer->used) + count, buffer->growth)) {
        buffer->used = 0;
        return;
    }
    HLock(buffer->block);
    char *to = *buffer->block + buffer->used;
    if (count <= 3) {
        // Escapes and line breaks: a call to memcpy would cost more than the copy.
        const char *from = static_cast<const char *>(bytes);
        for (int32_t k = 0; k < count; ++k) to[k] = from[k];
    } else {
        memcpy(to, bytes, static_cast<size_t>(count));
    }
    buffer->used += count;
    HUnlock(buffer->block);
}

void ByteBufferAppendByte(ByteBuffer *buffer, unsigned char byte) { ByteBufferAppend(buffer, &byte, 1); }

HostString ByteBufferFinish(ByteBuffer *buffer) {
    int32_t used = buffer->used;
    buffer->used = 0;
    return FinishBlock(&buffer->block, &buffer->capacity, used, buffer->encoding);
}

bool Utf16BufferInit(Utf16Buffer *buffer, int64_t capacity) {
    buffer->count = 0;
    buffer->room = nullptr;
    return StartBlock(&buffer->block, &buffer->capacity, capacity);
}

bool Utf16BufferReach(Utf16Buffer *buffer, int64_t end, BlockGrowth growth) {
    if (buffer->room == nullptr) {
        if (GrowBlock(&buffer->block, &buffer->capacity, end, growth)) return true;
        buffer->count = 0;
        return false;
    }
    if (end <= INT32_MAX && end + growth.margin <= buffer->capacity) return true;
    unsigned char *const room = buffer->room;
    const int32_t roomCapacity = buffer->capacity;
    buffer->room = nullptr;
    // The block is asked for as the Memory Manager grows one, to at least twice the room,
    // so that a text just past the room does not grow again at once.
    int64_t asked = end + growth.margin + growth.step;
    if (asked < 2 * static_cast<int64_t>(roomCapacity)) asked = 2 * static_cast<int64_t>(roomCapacity);
    if (end > INT32_MAX || !StartBlock(&buffer->block, &buffer->capacity, asked) ||
        !GrowBlock(&buffer->block, &buffer->capacity, end, growth)) {
        buffer->count = 0;
        return false;
    }
    memcpy(*buffer->block, room, 2 * static_cast<size_t>(buffer->count));
    return true;
}

namespace {

// Room for n more units after count, plus the margin less the bytes of extra units that
// the caller writes into it.
bool Utf16Reserve(Utf16Buffer *buffer, int64_t n, int32_t extra) {
    BlockGrowth growth = {kUtf16BufferGrowth.margin - 2 * extra, kUtf16BufferGrowth.step};
    return Utf16BufferReach(buffer, 2 * (static_cast<int64_t>(buffer->count) + n + extra), growth);
}

// Between Lock and Unlock the units' storage cannot move.
unsigned char *Lock(Utf16Buffer *buffer) {
    if (buffer->room != nullptr) return buffer->room;
    HLock(buffer->block);
    return reinterpret_cast<unsigned char *>(*buffer->block);
}

void Unlock(Utf16Buffer *buffer) {
    if (buffer->room == nullptr) HUnlock(buffer->block);
}

void StoreUnit(unsigned char *units, Utf16Buffer *buffer, uint16_t unit) {
    memcpy(units + 2 * static_cast<size_t>(buffer->count), &unit, 2);
    ++buffer->count;
}

}  // namespace

void Utf16BufferAppendUnit(Utf16Buffer *buffer, uint16_t unit) {
    if (!Utf16Reserve(buffer, 1, 0)) return;
    StoreUnit(Lock(buffer), buffer, unit);
    Unlock(buffer);
}

void Utf16BufferAppendEntity(Utf16Buffer *buffer, const char *name) {
    if (!Utf16BufferLive(buffer)) return;
    size_t n = strlen(name);
    if (!Utf16Reserve(buffer, static_cast<int64_t>(n), 2)) return;
    unsigned char *const units = Lock(buffer);
    StoreUnit(units, buffer, '&');
    for (size_t i = 0; i < n; ++i) StoreUnit(units, buffer, static_cast<unsigned char>(name[i]));
    StoreUnit(units, buffer, ';');
    Unlock(buffer);
}

HostString Utf16BufferFinish(Utf16Buffer *buffer) {
    // The storage never holds more than the largest host string, so the bytes fit.
    int32_t bytes = 2 * buffer->count;
    buffer->count = 0;
    if (buffer->room != nullptr) {
        const unsigned char *room = buffer->room;
        buffer->room = nullptr;
        return MakeHostString(room, bytes, EncodingUTF16);
    }
    return FinishBlock(&buffer->block, &buffer->capacity, bytes, EncodingUTF16);
}
