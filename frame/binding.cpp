// The resolver slot and the host-function slots. Each slot is filled on the first use
// that finds its function and is never emptied (but by BindingReset, for tests); a look-up
// that finds nothing is not remembered, so a function the host lacks is asked for again
// on every use. The host calls the plug-in from one thread at a time, so no locks.
#include "frame/host.h"

namespace {

typedef HostString (*BuildFunction)(const char *bytes, int32_t length);
typedef void (*SetEncodingFunction)(HostString s, uint32_t encoding);
typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);
typedef void (*UnlockFunction)(HostString s);
typedef void (*RegisterFunction)(const MethodDefinition *definition);

// Written at load and read on every look-up.
HostResolver gResolver = nullptr;

// Filled lazily; see above.
BuildFunction gBuild = nullptr;
SetEncodingFunction gSetEncoding = nullptr;
ConvertFunction gConvert = nullptr;
UnlockFunction gUnlock = nullptr;
RegisterFunction gRegister = nullptr;

template <typename Function>
Function Bind(Function *slot, const char *name) {
    if (*slot == nullptr && gResolver != nullptr) {
        *slot = reinterpret_cast<Function>(gResolver(name));
    }
    return *slot;
}

}  // namespace

void BindingSetResolver(HostResolver resolver) { gResolver = resolver; }

HostResolver BindingResolver() { return gResolver; }

void BindingReset() {
    gResolver = nullptr;
    gBuild = nullptr;
    gSetEncoding = nullptr;
    gConvert = nullptr;
    gUnlock = nullptr;
    gRegister = nullptr;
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
