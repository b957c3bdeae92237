// The test build of the plug-in exports one more symbol, RBStringsProbe, which hands
// tests the failure switches and the live-block counts of its heap and Memory Manager.
// The shipped plug-in exports REALPluginMain alone.
#pragma once

#include <cstdint>

extern "C" {

typedef struct RBStringsProbeHooks {
    void (*heapFailAt)(int32_t n);  // the n-th C heap allocation from now fails; 0 none
    void (*memFailAt)(int32_t n);   // the n-th Memory Manager request from now fails
    int32_t (*heapLiveBlocks)(void);
    int32_t (*memLiveBlocks)(void);
    int32_t (*heapRequests)(void);
    int32_t (*memRequests)(void);
    void (*bindingReset)(void);     // empties the resolver and binding slots
    void (*memPoisonBlocks)(int32_t on);  // 1: new blocks and growth filled with 0xA5
    int32_t (*isaBest)(void);       // the instruction set this copy chose, as an Isa
    void (*isaCap)(int32_t cap);    // the fast forms chosen from now on go no higher (an Isa)
} RBStringsProbeHooks;

typedef const RBStringsProbeHooks *(*RBStringsProbeFunction)(void);

}  // extern "C"

#define RBSTRINGS_PROBE_SYMBOL "RBStringsProbe"
