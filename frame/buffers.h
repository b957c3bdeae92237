// Growable output over Memory Manager blocks, for functions whose output length is not
// known in advance. Call order: one Init, any appends, one Finish; Finish releases the
// block on every path. A buffer whose Init or growth failed is dead: appends are ignored
// and Finish gives nil, never a truncated result.
//
// Every buffer grows through GrowBlock, each with its own margin and step; appending a
// run in one call locks the block once for the whole run.
#pragma once

#include <cstdint>

#include "frame/host.h"
#include "platform/memory_manager.h"

// How a block grows. The margin is kept free past the data, but never past the largest
// block, so that it cannot turn output that fits into a failure.
struct BlockGrowth {
    int32_t margin;  // bytes beyond the data that must be in the block
    int32_t step;    // bytes asked for beyond that when the block must grow
};

// A new block of size bytes (the largest block when size passes it), capacity the size
// asked for. False, with no block and capacity 0, when none can be had.
bool StartBlock(Handle *block, int32_t *capacity, int64_t size);
// Makes the block hold end bytes plus the margin: when capacity is short it asks for the
// need plus the step and then believes only the size the block reports. False, with the
// block disposed of and capacity 0, when end passes the largest block or the block cannot
// grow; a missing block stays missing.
bool GrowBlock(Handle *block, int32_t *capacity, int64_t end, BlockGrowth growth);
// The bytes that fit past end before GrowBlock would have to grow the block: a writer that
// fills them and then grows for its next write asks for what one write at a time would.
int64_t BlockRoom(int32_t capacity, int64_t end, BlockGrowth growth);
// The first length bytes as a new host string (MakeHostString), the block disposed of.
// Nil when there is no block.
HostString FinishBlock(Handle *block, int32_t *capacity, int32_t length, uint32_t encoding);

struct ByteBuffer {
    Handle block;
    int32_t used;
    int32_t capacity;
    uint32_t encoding;   // given to the result
    BlockGrowth growth;  // Init: a margin of 4 and steps of 4096 bytes
};

// Tagged EncodingUTF8, growing by a margin of 4 and steps of 4096 bytes. Capacities past
// the host's lengths start at the largest block, as for every Init here.
bool ByteBufferInit(ByteBuffer *buffer, int64_t capacity);
// For callers with an encoding and a growth of their own.
bool ByteBufferInitWith(ByteBuffer *buffer, int64_t capacity, uint32_t encoding, BlockGrowth growth);
void ByteBufferAppend(ByteBuffer *buffer, const void *bytes, int32_t count);  // count <= 0: nothing
void ByteBufferAppendByte(ByteBuffer *buffer, unsigned char byte);
HostString ByteBufferFinish(ByteBuffer *buffer);

// The units live in the block, or in the caller's room (block nil) until they outgrow it
// and move to a block. A dead buffer has neither.
struct Utf16Buffer {
    Handle block;
    int32_t count;        // code units written
    int32_t capacity;     // bytes
    unsigned char *room;  // the caller's storage in place of a block, or nil
};

bool Utf16BufferInit(Utf16Buffer *buffer, int64_t capacity);
// Starts in capacity bytes of room that must outlive the buffer; needs no request.
inline void Utf16BufferInitIn(Utf16Buffer *buffer, unsigned char *room, int32_t capacity) {
    buffer->block = nullptr;
    buffer->count = 0;
    buffer->capacity = capacity;
    buffer->room = room;
}
inline bool Utf16BufferLive(const Utf16Buffer *buffer) { return buffer->block != nullptr || buffer->room != nullptr; }
// Makes the storage hold end bytes plus the margin, as GrowBlock does; units in the room
// move to a new block when they outgrow it. False, with the buffer dead and count 0, when
// it is dead already or that much cannot be had.
bool Utf16BufferReach(Utf16Buffer *buffer, int64_t end, BlockGrowth growth);
void Utf16BufferAppendUnit(Utf16Buffer *buffer, uint16_t unit);
// Appends '&', name, ';' as code units; name is 7-bit ASCII, never nil.
void Utf16BufferAppendEntity(Utf16Buffer *buffer, const char *name);
// Built as EncodingUTF16, so the result reaches the caller as UTF-8.
HostString Utf16BufferFinish(Utf16Buffer *buffer);
