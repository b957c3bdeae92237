// The plug-in's view of its host: the records the host reads and writes, the text
// encoding codes, the accessors of host strings, the lazily bound host functions and
// MakeHostString. Everything the plug-in does with the host goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Laid out as the host lays it out; the plug-in reads only storage, length and encoding.
typedef struct HostStringRecord {
    int32_t hostWord1;
    const unsigned char *storage;  // the text begins at storage[1]
    int32_t hostWord3;
    int32_t length;
    uint32_t encoding;
} HostStringRecord;
typedef HostStringRecord *HostString;  // nil is NULL

typedef void *(*HostResolver)(const char *name);

typedef struct MethodDefinition {
    void *function;
    void *setter;             // always NULL
    const char *declaration;  // REALbasic declaration text
    uint32_t flags;           // always 4
} MethodDefinition;

}  // extern "C"

// The host reads these records as its own compiler laid them out; a change of field order,
// type or packing would still compile and then fail only inside a real host.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostStringRecord) == 20, "32-bit hosts read five 32-bit words");
static_assert(offsetof(HostStringRecord, hostWord1) == 0 && offsetof(HostStringRecord, storage) == 4 &&
                  offsetof(HostStringRecord, hostWord3) == 8 && offsetof(HostStringRecord, length) == 12 &&
                  offsetof(HostStringRecord, encoding) == 16,
              "32-bit string record: one word per field, in order");
static_assert(sizeof(MethodDefinition) == 16 && offsetof(MethodDefinition, flags) == 12,
              "32-bit hosts read four 32-bit words");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// LP64: four bytes of padding follow hostWord1 so that storage is 8-aligned, and four
// follow flags so that arrays of definitions keep their pointers aligned.
static_assert(sizeof(HostStringRecord) == 32, "LP64 string record");
static_assert(offsetof(HostStringRecord, hostWord1) == 0 && offsetof(HostStringRecord, storage) == 8 &&
                  offsetof(HostStringRecord, hostWord3) == 16 && offsetof(HostStringRecord, length) == 20 &&
                  offsetof(HostStringRecord, encoding) == 24,
              "LP64 string record: storage after 4 bytes of padding");
static_assert(sizeof(MethodDefinition) == 32 && offsetof(MethodDefinition, setter) == 8 &&
                  offsetof(MethodDefinition, declaration) == 16 && offsetof(MethodDefinition, flags) == 24,
              "LP64 method definition");
#else
#error "no known layout of the host's records for this pointer size"
#endif

// The version of the plug-in interface that REALPluginMain announces to the host, and
// that a host must speak to load this plug-in.
constexpr int32_t kPluginInterfaceVersion = 9;

// Mac OS text-encoding values that the plug-in passes to the host or tests for.
constexpr uint32_t EncodingMacRoman = 0x00000000;
constexpr uint32_t EncodingUTF16 = 0x00000100;  // processor byte order
constexpr uint32_t EncodingWindowsLatin1 = 0x00000500;
constexpr uint32_t EncodingASCII = 0x00000600;
constexpr uint32_t EncodingUnknown = 0x0000FFFF;  // binary data
constexpr uint32_t EncodingUTF8 = 0x08000100;
constexpr uint32_t EncodingUTF32 = 0x0C000100;  // processor byte order

// Reading host strings. A nil string reads as an empty text (a shared zero byte that is
// never written), length 0 and encoding 0. Inline: every registered function reads its
// arguments through these, and on a 32-bit processor a call to another file costs the
// call and the code position it must find before it can reach kEmptyText.
inline constexpr unsigned char kEmptyText[1] = {0};
inline const unsigned char *HostStringData(HostString s) { return s != nullptr ? s->storage + 1 : kEmptyText; }
inline int32_t HostStringLength(HostString s) { return s != nullptr ? s->length : 0; }
inline uint32_t HostStringEncoding(HostString s) { return s != nullptr ? s->encoding : 0; }

// The resolver slot, written once at load.
void BindingSetResolver(HostResolver resolver);
HostResolver BindingResolver();
// Empties the resolver and every binding slot, as before load. For tests.
void BindingReset();

// The host's functions through their binding slots. Each is looked up on first use; a
// failed look-up is tried again next time, and until it succeeds the call does nothing
// and returns nil.
HostString REALBuildString(const void *bytes, int32_t length);
void REALSetStringEncoding(HostString s, uint32_t encoding);
HostString REALConvertString(HostString s, uint32_t encoding);
void REALUnlockString(HostString s);
void PluginRegisterMethod(const MethodDefinition *definition);

// A new host string holding a copy of length bytes, tagged with encoding; UTF-16 and
// UTF-32 text comes back converted to UTF-8. Nil for null bytes, a length of 0 or less,
// or a nil from the host. The caller keeps its bytes; the one reference of the result
// is the caller's.
HostString MakeHostString(const void *bytes, int32_t length, uint32_t encoding);
