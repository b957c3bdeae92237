// The resolver slot and the host-function slots. Each slot is filled on the first use
// that finds its function and is never emptied (but by BindingReset, for tests); a look-up
// that finds nothing is not remembered, so a function the host lacks is asked for again
// on every use. The slots are atomic (relaxed): a slot only ever goes from empty to the
// one address the resolver gives for its name, so two threads that fill it at once store
// the same value, and neither needs to see anything else the other wrote.
#include <atomic>

#include "frame/host.h"

namespace {

typedef HostString (*BuildFunction)(const char *bytes, int32_t length);
typedef void (*SetEncodingFunction)(HostString s, uint32_t encoding);
typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);
typedef void (*UnlockFunction)(HostString s);
typedef void (*RegisterFunction)(const MethodDefinition *definition);

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Written at load and read on every look-up.
std::atomic<HostResolver> gResolver{nullptr};

// Filled lazily; see above.
std::atomic<BuildFunction> gBuild{nullptr};
std::atomic<SetEncodingFunction> gSetEncoding{nullptr};
std::atomic<ConvertFunction> gConvert{nullptr};
std::atomic<UnlockFunction> gUnlock{nullptr};
std::atomic<RegisterFunction> gRegister{nullptr};

template <typename Function>
Function Bind(std::atomic<Function> *slot, const char *name) {
    Function f = slot->load(kRelaxed);
    if (f != nullptr) return f;
    HostResolver resolver = gResolver.load(kRelaxed);
    if (resolver == nullptr) return nullptr;
    f = reinterpret_cast<Function>(resolver(name));
    if (f != nullptr) slot->store(f, kRelaxed);
    return f;
}

}  // namespace

void BindingSetResolver(HostResolver resolver) { gResolver.store(resolver, kRelaxed); }

HostResolver BindingResolver() { return gResolver.load(kRelaxed); }

void BindingReset() {
    gResolver.store(nullptr, kRelaxed);
    gBuild.store(nullptr, kRelaxed);
    gSetEncoding.store(nullptr, kRelaxed);
    gConvert.store(nullptr, kRelaxed);
    gUnlock.store(nullptr, kRelaxed);
    gRegister.store(nullptr, kRelaxed);
}

HostString REALBuildString(const void *bytes, int32_t length) {
    BuildFunction build = Bind(&gBuild, "REALBuildString");
    return build ? build(static_cast<const char *>(bytes), length) : nullptr;
}

void REALSetStringEncoding(HostString s, uint32_t encoding) {
    if (SetEncodingFunction set = Bind(&gSetEncoding, "REALSetStringEncoding")) set(s, encoding);
}

HostString REALConvertString(HostString s, uint32_t encoding) {
    ConvertFunction convert = Bind(&gConvert, "REALConvertString");
    return convert ? convert(s, encoding) : nullptr;
}

void REALUnlockString(HostString s) {
    if (UnlockFunction unlock = Bind(&gUnlock, "REALUnlockString")) unlock(s);
}

void PluginRegisterMethod(const MethodDefinition *definition) {
    if (RegisterFunction reg = Bind(&gRegister, "PluginRegisterMethod")) reg(definition);
}
