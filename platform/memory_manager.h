// A stand-in for the Mac OS Memory Manager's relocatable blocks: the storage of output
// that grows while it is written. A Handle points at the block's master pointer, which
// may move whenever the block is resized while unlocked.
//
// Growth is rounded up geometrically, so that callers who grow by a fixed step still pay
// amortised constant time per byte; GetHandleSize reports the size really held, which may
// exceed the size asked for.
#pragma once

#include <cstdint>

typedef char *Ptr;
typedef Ptr *Handle;

// A new block of size bytes, or nil when size is negative or memory short. As on the Mac,
// neither a new block nor the part a block grows by is cleared.
Handle NewHandle(int32_t size);
// Asks for a new size; fails silently (the block keeps its size) when memory is short,
// size is negative, or the block is locked and would have to move.
void SetHandleSize(Handle block, int32_t size);
int32_t GetHandleSize(Handle block);  // 0 for nil
void HLock(Handle block);
void HUnlock(Handle block);
void DisposeHandle(Handle block);  // nil is allowed

// For tests: the n-th request from now (NewHandle, or a SetHandleSize that must grow
// the storage) fails; 0 fails none.
void MemFailAt(int32_t n);
int32_t MemLiveBlocks();
int32_t MemRequests();
int32_t MemLastAskedSize();  // the size of the last NewHandle or SetHandleSize
// For tests: new blocks and the parts blocks grow by are filled with 0xA5 rather than left
// as the storage held, so that reading what was never written shows.
void MemPoisonBlocks(bool on);
