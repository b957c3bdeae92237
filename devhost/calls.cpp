// Loading the plug-in and calling its registered functions the way the host does: the
// overload is chosen by name and argument count, missing trailing arguments take their
// declared defaults, and the function is called through libffi from the parsed types,
// so no signature needs a cast of its own.
#if !RBSTRINGS_NO_FFI
#include <ffi.h>
#endif

#include <map>
#include <string>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "devhost/library.h"

namespace devhost {
namespace {

typedef void (*EntryFunction)(HostResolver resolver);

// Loaded plug-ins by path, and the last one loaded (whose symbols PluginSymbol finds).
std::map<std::string, void *> &Loaded() {
    static auto *loaded = new std::map<std::string, void *>;
    return *loaded;
}
void *gCurrent = nullptr;

const char *TypeName(Type t) {
    switch (t) {
        case Type::String: return "string";
        case Type::Integer: return "integer";
        case Type::Boolean: return "boolean";
        case Type::None: break;
    }
    return "nothing";
}

#if !RBSTRINGS_NO_FFI
ffi_type *FfiType(Type t) {
    switch (t) {
        case Type::String: return &ffi_type_pointer;
        case Type::Integer: return &ffi_type_sint32;
        case Type::Boolean: return &ffi_type_uint8;
        case Type::None: break;
    }
    return &ffi_type_void;
}
#endif

// The value a declared default stands for. A string default is a new host string that
// the caller releases after the call; "" is nil, as an empty REALbasic string is.
Value DefaultValue(const Param &p) {
    const std::string &text = *p.defaultText;
    switch (p.type) {
        case Type::String: return Str(text.empty() ? nullptr : NewText(text));
        case Type::Integer: return Int(static_cast<int32_t>(std::stol(text)));
        case Type::Boolean: return Bool(text == "true");
        case Type::None: break;
    }
    return Value{};
}

}  // namespace

bool LoadPlugin(const std::string &path, std::string *error) {
    auto it = Loaded().find(path);
    if (it != Loaded().end()) {
        gCurrent = it->second;
        return true;
    }
    void *handle = library::Open(path, error);
    if (handle == nullptr) return false;
    auto entry = reinterpret_cast<EntryFunction>(library::Symbol(handle, "REALPluginMain"));
    if (entry == nullptr) {
        if (error) *error = path + " has no REALPluginMain";
        library::Close(handle);
        return false;
    }
    Loaded()[path] = handle;
    gCurrent = handle;
    entry(Resolve);
    return true;
}

void *PluginSymbol(const char *name) { return gCurrent ? library::Symbol(gCurrent, name) : nullptr; }

std::string DefaultPluginPath() { return library::ShippedPluginPath(); }

Value Str(HostString s) {
    Value v;
    v.type = Type::String;
    v.s = s;
    return v;
}

Value Int(int32_t i) {
    Value v;
    v.type = Type::Integer;
    v.i = i;
    return v;
}

Value Bool(bool b) {
    Value v;
    v.type = Type::Boolean;
    v.b = b;
    return v;
}

const Declaration *FindOverload(std::string_view name, size_t argc, std::string *error) {
    const Declaration *filled = nullptr;
    std::string counts;
    for (const Declaration &d : Registrations()) {
        if (!internal::SameLetters(d.name, name)) continue;
        if (d.params.size() == argc) return &d;
        counts += (counts.empty() ? "" : " or ") + std::to_string(d.params.size());
        if (d.params.size() < argc || (filled && filled->params.size() <= d.params.size())) continue;
        bool defaults = true;
        for (size_t i = argc; i < d.params.size(); ++i) defaults = defaults && d.params[i].defaultText.has_value();
        if (defaults) filled = &d;
    }
    if (filled == nullptr && error) {
        *error = counts.empty() ? "no function " + std::string(name)
                                : std::string(name) + " takes " + counts + (counts == "1" ? " argument" : " arguments") +
                                      ", not " + std::to_string(argc);
    }
    return filled;
}

bool Call(std::string_view name, const std::vector<Value> &args, Value *result, std::string *error) {
    std::string message;
    const Declaration *d = FindOverload(name, args.size(), &message);
    if (d == nullptr) {
        if (error) *error = message;
        return false;
    }
    const size_t n = d->params.size();
    std::vector<Value> values(args);
    std::vector<HostString> madeDefaults;
    for (size_t i = args.size(); i < n; ++i) {
        values.push_back(DefaultValue(d->params[i]));
        if (values.back().type == Type::String) madeDefaults.push_back(values.back().s);
    }
    for (size_t i = 0; i < n; ++i) {
        if (values[i].type != d->params[i].type) {
            if (error) {
                *error = "argument " + std::to_string(i + 1) + " (" + d->params[i].name + ") of " + d->name +
                         " must be " + TypeName(d->params[i].type) + ", not " + TypeName(values[i].type);
            }
            for (HostString s : madeDefaults) Release(s);
            return false;
        }
    }

#if RBSTRINGS_NO_FFI
    // Built for a processor that has no libffi: the plug-in can be loaded and its
    // functions found, but not called by declaration.
    if (error) *error = "this build has no libffi to call " + d->text;
    for (HostString s : madeDefaults) Release(s);
    return false;
#else
    std::vector<ffi_type *> types(n);
    std::vector<void *> pointers(n);
    std::vector<HostString> strings(n);
    std::vector<int32_t> integers(n);
    std::vector<uint8_t> booleans(n);
    for (size_t i = 0; i < n; ++i) {
        types[i] = FfiType(values[i].type);
        switch (values[i].type) {
            case Type::String: strings[i] = values[i].s; pointers[i] = &strings[i]; break;
            case Type::Integer: integers[i] = values[i].i; pointers[i] = &integers[i]; break;
            case Type::Boolean: booleans[i] = values[i].b ? 1 : 0; pointers[i] = &booleans[i]; break;
            case Type::None: break;
        }
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), FfiType(d->result), types.data()) != FFI_OK) {
        if (error) *error = "libffi cannot call " + d->text;
        for (HostString s : madeDefaults) Release(s);
        return false;
    }
    // Large enough for a pointer or a widened small integer.
    union {
        ffi_arg small;
        void *pointer;
    } returned{};
    ffi_call(&cif, FFI_FN(d->function), &returned, pointers.data());
    for (HostString s : madeDefaults) Release(s);

    Value v;
    v.type = d->result;
    switch (d->result) {
        case Type::String: v.s = static_cast<HostString>(returned.pointer); break;
        case Type::Integer: v.i = static_cast<int32_t>(returned.small); break;
        case Type::Boolean: v.b = static_cast<uint8_t>(returned.small) != 0; break;
        case Type::None: break;
    }
    if (result) *result = v;
    return true;
#endif
}

}  // namespace devhost
