// The start-up, driven with resolvers that know all, none or some of the host's names.
// Each test loads its own copy of the shipped plug-in and puts the host's registrations
// back afterwards, so the copy the harness calls stays the registered one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/library.h"
#include "frame/host.h"
#include "plugin/method_table.h"
#include "tests/harness.h"

namespace {

typedef void (*EntryFunction)(HostResolver);

// A fresh copy of the plug-in, with empty slots, whatever this process loaded before
// (dlopen of a file already loaded would hand back the loaded copy). Starts from an
// empty host too.
EntryFunction LoadEntry(const char *path) {
    devhost::ClearRegistrations();
    devhost::ClearJournal();
    devhost::ShowAllFunctions();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string copy = rbtest::NewTempFile("rbstrings-entry", bytes.str());
    EXPECT_FALSE(copy.empty());
    if (copy.empty()) return nullptr;
    std::string error;
    void *handle = devhost::library::Open(copy, &error);
    // Windows keeps a loaded DLL's file; elsewhere the copy goes at once.
    std::remove(copy.c_str());
    EXPECT_NE(handle, nullptr) << error;
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<EntryFunction>(devhost::library::Symbol(handle, "REALPluginMain"));
}

std::vector<std::string> Names() { return devhost::JournalNames(); }

int Count(const std::vector<std::string> &names, const std::string &name) {
    int n = 0;
    for (const auto &x : names) n += x == name;
    return n;
}

void *NoNames(const char *) { return nullptr; }

int gRegisterLookups = 0;
constexpr int kRefusedLookups = 5;
void *RegisterLateResolver(const char *name) {
    if (std::string(name) == "PluginRegisterMethod" && ++gRegisterLookups <= kRefusedLookups) return nullptr;
    return devhost::Resolve(name);
}

// Stands between the plug-in and the host to see when the random generator is seeded:
// the announcement seeds it with a known value, and the first registration draws from it.
void (*gHostAnnounce)(int32_t) = nullptr;
void (*gHostRegister)(const MethodDefinition *) = nullptr;
int gFirstDraw = -1;
void Announce(int32_t version) {
    srand(12345);
    gHostAnnounce(version);
}
void Register(const MethodDefinition *definition) {
    if (gFirstDraw < 0) gFirstDraw = rand();
    gHostRegister(definition);
}
void *SeedWatchingResolver(const char *name) {
    std::string n(name);
    if (n == "RegisterPluginVersion") return reinterpret_cast<void *>(Announce);
    if (n == "PluginRegisterMethod") return reinterpret_cast<void *>(Register);
    return devhost::Resolve(name);
}

void *PpcOuterResolver(const char *name) {
    if (std::string(name) == "ResolverPPC") return reinterpret_cast<void *>(devhost::Resolve);
    return nullptr;  // the host's first resolver is not used again
}

// Knows every name of the host but refuses the second resolver.
int gRefusingLookups = 0;
void *RefusesResolverPpc(const char *name) {
    ++gRefusingLookups;
    if (std::string(name) == "ResolverPPC") return nullptr;
    return devhost::Resolve(name);
}

// A big-endian PowerPC build of the shipped plug-in asks for the second resolver by
// itself; there the test's resolver is handed over as that one.
#if (defined(__ppc__) || defined(__powerpc__)) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kShippedTakesPpcPath = true;
#else
constexpr bool kShippedTakesPpcPath = false;
#endif

HostResolver gSecond = nullptr;
void *HandsOverTheSecond(const char *name) {
    return std::string(name) == "ResolverPPC" ? reinterpret_cast<void *>(gSecond) : nullptr;
}

void Start(EntryFunction entry, HostResolver resolver) {
    if (kShippedTakesPpcPath) {
        gSecond = resolver;
        entry(HandsOverTheSecond);
    } else {
        entry(resolver);
    }
}

}  // namespace

// Every test of the start-up registers another copy's functions: the host's registrations
// are put back after each, whatever it did.
class REALPluginMain : public ::testing::Test {
private:
    const rbtest::KeepRegistrations keep_;
};

TEST_F(REALPluginMain, AnnouncesVersion9ThenRegistersEveryRecordInOrder) {
    EntryFunction entry = LoadEntry(RBSTRINGS_PLUGIN);
    ASSERT_NE(entry, nullptr);
    devhost::ClearJournal();
    Start(entry, devhost::Resolve);
    const auto &journal = devhost::Journal();
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0].name, "resolve");
    EXPECT_EQ(journal[0].args, "RegisterPluginVersion");
    EXPECT_EQ(journal[1].name, "RegisterPluginVersion");
    EXPECT_EQ(journal[1].args, "9");
    EXPECT_EQ(Count(Names(), "RegisterPluginVersion"), 1);
    EXPECT_EQ(Count(Names(), "resolve"), 2);  // the announcement, then the register slot once
    EXPECT_EQ(Count(Names(), "PluginRegisterMethod"), MethodTableCount());
    EXPECT_EQ(static_cast<int>(journal.size()), 3 + MethodTableCount());

    const auto &registered = devhost::Registrations();
    ASSERT_EQ(static_cast<int>(registered.size()), MethodTableCount());
    const MethodDefinition *table = MethodTable();
    for (int i = 0; i < MethodTableCount(); ++i) {
        SCOPED_TRACE(table[i].declaration);
        EXPECT_EQ(registered[i].text, table[i].declaration);
        EXPECT_NE(registered[i].function, nullptr);
        EXPECT_EQ(table[i].setter, nullptr);
        EXPECT_EQ(table[i].flags, 4u);
    }
}

TEST_F(REALPluginMain, RegistersAllOrNothingByTheResolverItIsGiven) {
    struct Case {
        const char *name;
        const char *plugin;
        HostResolver resolver;
        bool start;       // through Start, which hands a big-endian PowerPC build its second
        bool registers;   // every record, the version announced once; else nothing, no call
        int lookups;      // of RefusesResolverPpc; -1: not counted
    };
    const Case cases[] = {
        {"resolver that knows nothing", RBSTRINGS_PLUGIN, NoNames, true, false, -1},
        {"nil resolver", RBSTRINGS_PLUGIN, nullptr, false, false, -1},
        {"PowerPC path, second resolver given", RBSTRINGS_PPC_PLUGIN, PpcOuterResolver, false, true, -1},
        {"PowerPC path, no resolver known", RBSTRINGS_PPC_PLUGIN, NoNames, false, false, -1},
        {"PowerPC path, second resolver refused", RBSTRINGS_PPC_PLUGIN, RefusesResolverPpc, false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntryFunction entry = LoadEntry(c.plugin);
        ASSERT_NE(entry, nullptr);
        devhost::ClearJournal();
        gRefusingLookups = 0;
        if (c.start) {
            Start(entry, c.resolver);
        } else {
            entry(c.resolver);
        }
        if (c.lookups >= 0) {
            EXPECT_EQ(gRefusingLookups, c.lookups);
        }
        if (c.registers) {
            EXPECT_EQ(Count(Names(), "RegisterPluginVersion"), 1);
            EXPECT_EQ(static_cast<int>(devhost::Registrations().size()), MethodTableCount());
        } else {
            EXPECT_TRUE(devhost::Journal().empty());
            EXPECT_TRUE(devhost::Registrations().empty());
        }
    }
}

TEST_F(REALPluginMain, MissingVersionAnnouncementStillRegistersEverything) {
    EntryFunction entry = LoadEntry(RBSTRINGS_PLUGIN);
    ASSERT_NE(entry, nullptr);
    devhost::HideFunction("RegisterPluginVersion");
    Start(entry, devhost::Resolve);
    devhost::ShowAllFunctions();
    EXPECT_EQ(Count(Names(), "RegisterPluginVersion"), 0);
    EXPECT_EQ(Count(Names(), "PluginRegisterMethod"), static_cast<int>(devhost::Registrations().size()));
    EXPECT_FALSE(devhost::Registrations().empty());
}

TEST_F(REALPluginMain, RegisterFoundLateSkipsOnlyTheEarlierRecords) {
    EntryFunction entry = LoadEntry(RBSTRINGS_PLUGIN);
    ASSERT_NE(entry, nullptr);
    gRegisterLookups = 0;
    Start(entry, RegisterLateResolver);
    EXPECT_EQ(gRegisterLookups, kRefusedLookups + 1);  // asked per record until found, then never
    const auto &registered = devhost::Registrations();
    ASSERT_EQ(static_cast<int>(registered.size()), MethodTableCount() - kRefusedLookups);
    for (size_t i = 0; i < registered.size(); ++i) {
        EXPECT_EQ(registered[i].text, MethodTable()[kRefusedLookups + i].declaration);
    }
}

TEST_F(REALPluginMain, SeedsAfterTheAnnouncementAndBeforeTheFirstRegistration) {
    EntryFunction entry = LoadEntry(RBSTRINGS_PLUGIN);
    ASSERT_NE(entry, nullptr);
    gHostAnnounce = reinterpret_cast<void (*)(int32_t)>(devhost::Resolve("RegisterPluginVersion"));
    gHostRegister = reinterpret_cast<void (*)(const MethodDefinition *)>(devhost::Resolve("PluginRegisterMethod"));
    gFirstDraw = -1;
    srand(12345);
    int afterKnownSeed = rand();
    Start(entry, SeedWatchingResolver);
    ASSERT_GE(gFirstDraw, 0);
    EXPECT_NE(gFirstDraw, afterKnownSeed);  // reseeded after the announcement
}

TEST_F(REALPluginMain, ShippedPluginTakesThePowerPcPathExactlyOnBigEndianPowerPc) {
    EntryFunction entry = LoadEntry(RBSTRINGS_PLUGIN);
    ASSERT_NE(entry, nullptr);
    gRefusingLookups = 0;
    entry(RefusesResolverPpc);
    if (kShippedTakesPpcPath) {
        EXPECT_EQ(gRefusingLookups, 1);
        EXPECT_TRUE(devhost::Registrations().empty());
    } else {
        EXPECT_EQ(static_cast<int>(devhost::Registrations().size()), MethodTableCount());
        EXPECT_EQ(Count(Names(), "RegisterPluginVersion"), 1);
    }
}
