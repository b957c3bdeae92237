// The development host on its own, without the plug-in: its account of host strings, the
// six functions the resolver hands out and their journal, registration, calls by
// declaration through libffi into functions registered here, and the harness's checks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "frame/host.h"
#include "tests/harness.h"

namespace {

using Names = std::vector<std::string>;

// The resolver hands out untyped pointers, and these are the signatures they are called through.
// The cast checks nothing, so each typedef must agree with the host function it is used for.
typedef HostString (*BuildFunction)(const char *bytes, int32_t length);
typedef void (*SetEncodingFunction)(HostString s, uint32_t encoding);
typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);
typedef void (*UnlockFunction)(HostString s);
typedef void (*VersionFunction)(int32_t version);
typedef void (*RegisterFunction)(const MethodDefinition *definition);

// The result is null for a name that is unknown or hidden. While journaling is on the look-up
// itself leaves a "resolve" entry, so tests that compare the journal fetch their functions first
// and clear it afterwards.
template <typename Function>
Function Host(const char *name) {
    return reinterpret_cast<Function>(devhost::Resolve(name));
}

std::string Text(HostString s) { return devhost::Bytes(s); }

// Registrations made by a test, taken back afterwards so that other tests in the same
// process still see only the plug-in's.
class Registering : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy, since the host's own list grows during the test and is emptied in TearDown.
        saved_ = devhost::Registrations();
        Registrar();  // looked up before any test reads the journal
    }
    void TearDown() override {
        // The list is emptied first, so that the saved declarations go back in their old order and
        // without doubles.
        devhost::ClearRegistrations();
        for (const auto &d : saved_) devhost::internal::AddRegistration(d);
    }
    static RegisterFunction Registrar() {
        // The static makes the look-up happen once in the process. Later calls add no "resolve"
        // entry in the middle of a journal under test.
        static RegisterFunction reg = Host<RegisterFunction>("PluginRegisterMethod");
        return reg;
    }
    static void Register(void *function, const char *declaration) {
        // The host keeps the record's address, as the plug-in's table is constant.
        static auto *records = new std::deque<MethodDefinition>;
        // A deque's push_back leaves its earlier elements where they are, while a growing vector
        // would move them and spoil the addresses the host holds. The deque is never deleted, so
        // the records outlast every test.
        records->push_back({function, nullptr, declaration, 4});
        Registrar()(&records->back());
    }

private:
    std::vector<devhost::Declaration> saved_;
};

// Functions for the host to call, recording what they received.
int32_t gCalls = 0;
int32_t gInteger = 0;
bool gBoolean = false;
HostString gString = nullptr;

extern "C" {
int32_t TestMix(int32_t n, bool flag, HostString s) {
    ++gCalls;
    gInteger = n;
    gBoolean = flag;
    gString = s;
    // Doubling as unsigned wraps instead of overflowing a signed integer, which would be
    // undefined. The lowest value, -2147483648, therefore gives exactly 0, and -21 gives -42.
    return static_cast<int32_t>(static_cast<uint32_t>(n) * 2u);
}
bool TestNot(bool b) { return !b; }
// The result is a new string whose one reference passes to the caller, who must release it. Zero
// or fewer times gives an empty string, not nil.
HostString TestTwice(HostString s, int32_t times) {
    std::string out;
    for (int32_t i = 0; i < times; ++i) out += devhost::Bytes(s);
    return devhost::NewString(out, EncodingASCII);
}
void TestNothing(HostString s) {
    ++gCalls;
    gString = s;
}
int32_t TestOne(int32_t a) { return 1000 + a; }
// The digits show which argument arrived where: 3 and 7 give 37, while swapped they would give 73.
int32_t TestTwo(int32_t a, int32_t b) { return a * 10 + b; }
// Faults that the harness must see.
HostString TestLeak(HostString) {
    // The handle is dropped while its count is still one, so the string can be reached afterwards
    // only through the host's list of live strings.
    devhost::NewString("left behind", EncodingUTF8);
    return nullptr;
}
// No reference is added, so argument and result are one record sharing one count, and releasing
// both would be one release too many.
HostString TestReturnArgument(HostString s) { return s; }
int32_t TestReleaseArgument(HostString s) {
    // Drops a reference that belongs to the caller, who still means to release it after the call.
    devhost::Release(s);
    return 0;
}
}  // extern "C"

// Whether running f reports a test failure whose message contains text.
bool Reports(void (*f)(), const std::string &text) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Failures raised here on this thread go into the results and not to the running test. The
        // block ends the interception before they are read, so later failures are reported as
        // usual.
        f();
    }
    // One matching failure is enough; any others that f raised are swallowed without notice. The
    // plain function pointer means that f can only be a lambda without captures.
    for (int i = 0; i < results.size(); ++i) {
        if (std::string(results.GetTestPartResult(i).message()).find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(HostStrings, RecordHoldsTheTextAfterTheHostsByteAndAZeroAfterIt) {
    // The explicit length keeps the zero in the middle; without it the string would end after "a".
    // Three bytes are no whole number of UTF-16 units, which shows that NewString stores bytes and
    // tag as given.
    const std::string bytes("a\0\xFF", 3);
    HostString s = devhost::NewString(bytes, EncodingUTF16);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 3);
    EXPECT_EQ(s->encoding, EncodingUTF16);
    // The text starts at storage[1], so three bytes fill storage[1] to storage[3] and the closing
    // zero is at storage[4].
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->storage + 1), 3), bytes);
    EXPECT_EQ(s->storage[4], 0);
    EXPECT_EQ(devhost::RefCount(s), 1);
    devhost::Release(s);

    HostString empty = devhost::NewString("", EncodingUTF8);
    ASSERT_NE(empty, nullptr);  // an empty string is not nil
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->storage[1], 0);
    devhost::Release(empty);
}

// A long copy whose destination lay a few bytes past its source (modulo a page) ran many
// times slower; every offset of the source must give a text at that offset in its line.
TEST(HostStrings, LongTextLiesAtItsSourcesOffsetWithinACacheLine) {
    // The 64 spare bytes keep the view inside the pool at the largest offset: 63 + 200000 is still
    // below 200064.
    const std::string pool(200000 + 64, 'x');
    for (size_t offset : {0, 1, 16, 17, 63}) {
        const std::string_view bytes(pool.data() + offset, 200000);
        HostString s = devhost::NewString(bytes, EncodingUTF8);
        ASSERT_NE(s, nullptr);
        const auto *text = s->storage + 1;
        // The text may lie below its source, and the subtraction then wraps. The remainder stays
        // right, because 64 divides the range of the unsigned type.
        EXPECT_EQ((reinterpret_cast<uintptr_t>(text) - reinterpret_cast<uintptr_t>(bytes.data())) % 64, 0u)
            << "source offset " << offset;
        EXPECT_EQ(std::string_view(reinterpret_cast<const char *>(text), bytes.size()), bytes);
        EXPECT_EQ(text[bytes.size()], 0);
        devhost::Release(s);
    }
}

TEST(HostStrings, CountsReferencesAndKeepsTheLiveOnesInOrder) {
    // Strings made earlier in the process may still be alive, so the counts and positions here are
    // relative to this number.
    const size_t before = devhost::LiveStringCount();
    HostString a = devhost::NewString("a", EncodingUTF8);
    // NewText takes UTF-8 and converts it to the encoding asked for, while NewString stores its
    // bytes untouched.
    HostString b = devhost::NewText("\xC3\xA9", EncodingUTF16);
    EXPECT_EQ(Text(b), rbtest::Units16({0xE9}));
    devhost::Retain(a);
    EXPECT_EQ(devhost::RefCount(a), 2);
    std::vector<HostString> live = devhost::LiveStrings();
    ASSERT_EQ(live.size(), before + 2);
    // Live strings are listed oldest first, so these two follow whatever was there before.
    EXPECT_EQ(live[before], a);
    EXPECT_EQ(live[before + 1], b);

    devhost::Release(a);
    EXPECT_TRUE(devhost::IsLive(a));
    devhost::Release(a);
    devhost::Release(b);
    EXPECT_FALSE(devhost::IsLive(a));
    // Questions about a dead string are answered with zero and an empty text instead of touching
    // its freed storage.
    EXPECT_EQ(devhost::RefCount(a), 0);
    EXPECT_EQ(devhost::Bytes(a), "");
    EXPECT_EQ(devhost::LiveStringCount(), before);
}

TEST(HostStrings, ReleasesOfDeadOrForeignStringsAreCountedNotDone) {
    const size_t bad = devhost::BadReleaseCount();
    HostString s = devhost::NewString("abc", EncodingUTF8);
    devhost::Release(s);
    devhost::Release(s);  // its storage is gone; the record tells that it is dead
    Host<UnlockFunction>("REALUnlockString")(s);
    HostStringRecord foreign = {};
    devhost::Release(&foreign);
    devhost::Release(nullptr);  // nothing to release, and no fault
    // The three are the second release, the unlock through the host function, and the record that
    // the host never made. The null release does not count.
    EXPECT_EQ(devhost::BadReleaseCount(), bad + 3);

    // A dead record's address is never handed out again, so a late release cannot hit a
    // newer string.
    HostString t = devhost::NewString("abc", EncodingUTF8);
    EXPECT_NE(t, s);
    devhost::Release(s);
    EXPECT_EQ(devhost::RefCount(t), 1);
    devhost::Release(t);
}

// Enough strings to fill many pages of records, released out of the order they were made
// in: every one is still told apart, dead or alive, and no address is handed out twice.
TEST(HostStrings, FreedRecordsStayKnownAsDeadAndTheirAddressesAreNotReused) {
    const size_t before = devhost::LiveStringCount();
    const size_t bad = devhost::BadReleaseCount();
    std::vector<HostString> made;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        made.push_back(devhost::NewString(std::to_string(i), EncodingUTF8));
        // Taken while the string lives; the description of a dead one is this same text with "dead
        // " in front.
        names.push_back(devhost::internal::Describe(made.back()));
    }
    std::vector<HostString> sorted = made;
    std::sort(sorted.begin(), sorted.end());
    // Sorting brings equal addresses side by side, so finding no equal neighbours proves that all
    // 3000 differ.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // Every third one lives on, so some pages keep a live record among dead ones.
    for (size_t i = 0; i < made.size(); ++i) {
        if (i % 3 != 0) devhost::Release(made[i]);
    }
    std::vector<HostString> later;
    // Made after the releases, when a host that recycled its records would have 2000 of them to
    // hand out again.
    for (int i = 0; i < 3000; ++i) later.push_back(devhost::NewString("x", EncodingUTF8));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const bool kept = i % 3 == 0;
        EXPECT_EQ(devhost::IsLive(made[i]), kept);
        EXPECT_EQ(devhost::internal::Describe(made[i]), (kept ? "" : "dead ") + names[i]);
        if (kept) {
            EXPECT_EQ(devhost::Bytes(made[i]), std::to_string(i));
        }
        EXPECT_EQ(std::find(later.begin(), later.end(), made[i]), later.end());
    }
    for (HostString s : made) devhost::Release(s);
    // Of the 3000 released here, the 2000 whose index is not a multiple of 3 were dead already and
    // count as bad. The other 1000 die now.
    EXPECT_EQ(devhost::BadReleaseCount(), bad + 2000);
    for (HostString s : later) devhost::Release(s);
    for (HostString s : made) devhost::Release(s);
    // By now all 3000 in made are dead, so this last pass adds 3000 bad releases to the 2000
    // before. The strings in later were released once each and add none.
    EXPECT_EQ(devhost::BadReleaseCount(), bad + 2000 + made.size());
    EXPECT_EQ(devhost::LiveStringCount(), before);
}

// A plug-in that reads a string's record after its last release faults there, rather
// than reading what a newer string left.
TEST(HostStringsDeathTest, ARecordReadAfterItsPageIsFreedFaults) {
    std::vector<HostString> made;
    for (int i = 0; i < 1000; ++i) made.push_back(devhost::NewString("abc", EncodingUTF8));
    for (HostString s : made) devhost::Release(s);
    // One from the middle: its page holds none but these.
    volatile HostString dead = made[made.size() / 2];
    // The read runs in a child process, so the fault does not end the test run. The empty pattern
    // accepts whatever the child prints as it dies.
    EXPECT_DEATH(std::printf("%d\n", dead->length), "");
}

TEST(Journal, RecordsOnlyWhileSwitchedOnAndClearsToEmpty) {
    // Journaling is one switch for the whole process, so the earlier setting is put back at the
    // end for the tests that follow.
    const bool was = devhost::Journaling();
    devhost::SetJournaling(false);
    devhost::ClearJournal();
    EXPECT_EQ(devhost::Resolve("REALGetStringContents"), nullptr);
    EXPECT_TRUE(devhost::Journal().empty());

    devhost::SetJournaling(true);
    // A look-up that finds nothing is journaled as well, so a name the host does not answer is
    // enough here.
    EXPECT_EQ(devhost::Resolve("REALGetStringContents"), nullptr);
    EXPECT_EQ(devhost::JournalNames(), (Names{"resolve"}));
    devhost::ClearJournal();
    EXPECT_TRUE(devhost::Journal().empty());
    devhost::SetJournaling(was);
}

TEST(HostFunctions, DoWhatThePlugInReliesOnAndJournalEachCall) {
    auto build = Host<BuildFunction>("REALBuildString");
    auto setEncoding = Host<SetEncodingFunction>("REALSetStringEncoding");
    auto convert = Host<ConvertFunction>("REALConvertString");
    auto unlock = Host<UnlockFunction>("REALUnlockString");
    auto version = Host<VersionFunction>("RegisterPluginVersion");
    ASSERT_TRUE(build && setEncoding && convert && unlock && version);
    // Wipes the entries of the look-ups above, leaving only the calls below to compare.
    devhost::ClearJournal();

    // A writable array, so that it can be changed after the call. The length of 2 passed to build
    // leaves out the "!".
    char bytes[] = "\xC3\xA9!";
    HostString s = build(bytes, 2);
    bytes[0] = 'x';  // the host made its own copy
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(s), "\xC3\xA9");
    EXPECT_EQ(s->encoding, EncodingUnknown);  // untagged until told
    setEncoding(s, EncodingUTF8);
    // Both descriptions must be taken before the unlocks, since a dead string is described
    // differently. The journal is expected to show the live form even for the unlock that frees
    // the string.
    const std::string sId = devhost::internal::Describe(s);
    HostString u = convert(s, EncodingUTF16);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Text(u), rbtest::Units16({0xE9}));
    EXPECT_EQ(u->encoding, EncodingUTF16);
    const std::string uId = devhost::internal::Describe(u);
    unlock(u);
    unlock(s);
    version(9);

    const std::vector<devhost::JournalEntry> expected = {
        {"REALBuildString", "C3 A9, 2"},
        {"REALSetStringEncoding", sId + ", 0x08000100"},
        {"REALConvertString", sId + ", 0x00000100"},
        {"REALUnlockString", uId},
        {"REALUnlockString", sId},
        {"RegisterPluginVersion", "9"},
    };
    const auto &journal = devhost::Journal();
    ASSERT_EQ(journal.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(journal[i].name, expected[i].name);
        EXPECT_EQ(journal[i].args, expected[i].args);
    }
    EXPECT_FALSE(devhost::IsLive(s));
    EXPECT_FALSE(devhost::IsLive(u));
}

TEST(HostFunctions, EdgesOfBuildingAndConverting) {
    auto build = Host<BuildFunction>("REALBuildString");
    auto convert = Host<ConvertFunction>("REALConvertString");
    const size_t before = devhost::LiveStringCount();

    HostString empty = build("", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0);
    // A negative length and null bytes both give nil, unlike the length of 0 above, which gives a
    // real empty string.
    EXPECT_EQ(build("ab", -1), nullptr);
    EXPECT_EQ(build(nullptr, 2), nullptr);

    HostString s = devhost::NewText("\xC3\xA9", EncodingUTF8);
    HostString same = convert(s, EncodingUTF8);
    ASSERT_NE(same, nullptr);
    EXPECT_NE(same, s);  // a string of its own, with the same bytes
    EXPECT_EQ(Text(same), Text(s));
    HostString convertedEmpty = convert(empty, EncodingUTF16);
    ASSERT_NE(convertedEmpty, nullptr);
    EXPECT_EQ(convertedEmpty->length, 0);
    EXPECT_EQ(convert(nullptr, EncodingUTF16), nullptr);
    EXPECT_EQ(convert(s, 0x1234), nullptr);
    // NewString accepts a tag that no encoding has. Converting fails on such a tag whether it is
    // the source's or the target's.
    HostString oddTag = devhost::NewString("a", 0x1234);
    EXPECT_EQ(convert(oddTag, EncodingUTF8), nullptr);

    // The switch stays on until it is turned off, so each one is cleared straight after its check;
    // left on, it would make later tests fail.
    devhost::SetBuildFails(true);
    EXPECT_EQ(build("ab", 2), nullptr);
    devhost::SetBuildFails(false);
    devhost::SetConvertFails(true);
    EXPECT_EQ(convert(s, EncodingUTF16), nullptr);
    devhost::SetConvertFails(false);

    for (HostString x : {empty, s, same, convertedEmpty, oddTag}) devhost::Release(x);
    // s is read as a handle only: the host must see that it is dead and give nil without using its
    // text.
    EXPECT_EQ(convert(s, EncodingUTF16), nullptr);  // dead
    EXPECT_EQ(devhost::LiveStringCount(), before);
}

TEST(Resolve, AnswersTheHostsNamesUnlessHiddenAndJournalsEveryLookUp) {
    const char *names[] = {"REALBuildString",      "REALSetStringEncoding", "REALConvertString",
                           "REALUnlockString",     "RegisterPluginVersion", "PluginRegisterMethod"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(devhost::Resolve(name), nullptr);
        devhost::HideFunction(name);
        EXPECT_EQ(devhost::Resolve(name), nullptr);
        devhost::HideFunction(name, false);
        EXPECT_NE(devhost::Resolve(name), nullptr);
    }
    // The three look-ups after this are an unknown name, a hidden one and one shown again, and
    // each leaves its own entry with the name asked for as its argument.
    devhost::ClearJournal();
    EXPECT_EQ(devhost::Resolve("REALGetStringContents"), nullptr);
    devhost::HideFunction("REALBuildString");
    EXPECT_EQ(devhost::Resolve("REALBuildString"), nullptr);
    devhost::ShowAllFunctions();
    EXPECT_NE(devhost::Resolve("REALBuildString"), nullptr);
    EXPECT_EQ(devhost::JournalNames(), (Names{"resolve", "resolve", "resolve"}));
    EXPECT_EQ(devhost::Journal()[0].args, "REALGetStringContents");
}

TEST_F(Registering, BadDeclarationsAreJournaledAndLeftOut) {
    const size_t before = devhost::Registrations().size();
    devhost::ClearJournal();
    // The first text has a type the host does not know and the second no function to call. Each
    // leaves its call and then a "rejected" entry, while the third registers and leaves only its
    // call.
    Register(reinterpret_cast<void *>(TestOne), "TestOneQLX(a as double) as integer");
    Register(nullptr, "TestOneQLX(a as integer) as integer");
    Register(reinterpret_cast<void *>(TestOne), "TestOneQLX(a as integer) as integer");
    EXPECT_EQ(devhost::JournalNames(),
              (Names{"PluginRegisterMethod", "rejected", "PluginRegisterMethod", "rejected", "PluginRegisterMethod"}));
    EXPECT_NE(devhost::Journal()[1].args.find("double"), std::string::npos);
    ASSERT_EQ(devhost::Registrations().size(), before + 1);
    EXPECT_EQ(devhost::Registrations().back().function, reinterpret_cast<void *>(TestOne));
}

TEST_F(Registering, OverloadsAreChosenByNameAndCountThenByDefaults) {
    // Registered first on purpose: with one argument this overload would also do, through its
    // default of 7, so a search that took the first fit would choose it.
    Register(reinterpret_cast<void *>(TestTwo), "TestPickQLX(a as integer, b as integer=7) as integer");
    Register(reinterpret_cast<void *>(TestOne), "TestPickQLX(a as integer) as integer");
    std::string error;
    const devhost::Declaration *one = devhost::FindOverload("testpickqlx", 1, &error);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->function, reinterpret_cast<void *>(TestOne));  // the exact count wins over defaults
    const devhost::Declaration *two = devhost::FindOverload("TestPickQLX", 2, &error);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->function, reinterpret_cast<void *>(TestTwo));

    EXPECT_EQ(devhost::FindOverload("TestPickQLX", 3, &error), nullptr);
    // Each overload is listed by its full number of parameters, in the order of registration, and
    // a default does not widen the 2 into a range.
    EXPECT_EQ(error, "TestPickQLX takes 2 or 1 arguments, not 3");
    EXPECT_EQ(devhost::FindOverload("NoSuchQLX", 0, &error), nullptr);
    EXPECT_EQ(error, "no function NoSuchQLX");

    Register(reinterpret_cast<void *>(TestTwo), "TestFillQLX(a as integer, b as integer=7) as integer");
    devhost::Value r;
    ASSERT_TRUE(devhost::Call("TestFillQLX", {devhost::Int(3)}, &r, &error)) << error;
    EXPECT_EQ(r.type, devhost::Type::Integer);
    // TestTwo received the 3 and the declared default 7, and 3 * 10 + 7 is 37.
    EXPECT_EQ(r.i, 37);
}

TEST_F(Registering, CallsPassEveryTypeAndTakeEveryResult) {
    Register(reinterpret_cast<void *>(TestMix),
             "TestMixQLX(n as integer, flag as boolean=true, s as string=\"\") as integer");
    Register(reinterpret_cast<void *>(TestNot), "TestNotQLX(b as boolean) as boolean");
    Register(reinterpret_cast<void *>(TestTwice), "TestTwiceQLX(s as string, times as integer) as string");
    Register(reinterpret_cast<void *>(TestNothing), "TestNothingQLX(s as string)");
    std::string error;
    devhost::Value r;

    HostString s = devhost::NewString("ab", EncodingUTF8);
    gCalls = 0;
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // sign would have a wider type.
    const int32_t lowest = -2147483647 - 1;
    ASSERT_TRUE(devhost::Call("TestMixQLX", {devhost::Int(lowest), devhost::Bool(false), devhost::Str(s)}, &r, &error))
        << error;
    EXPECT_EQ(gInteger, lowest);
    EXPECT_FALSE(gBoolean);
    EXPECT_EQ(gString, s);
    EXPECT_EQ(r.i, 0);
    // The two arguments left out are filled from the declaration: true, and "" for the string.
    ASSERT_TRUE(devhost::Call("TestMixQLX", {devhost::Int(-21)}, &r, &error)) << error;
    EXPECT_EQ(r.i, -42);  // a negative result comes back signed
    EXPECT_TRUE(gBoolean);
    EXPECT_EQ(gString, nullptr);  // "" is nil

    ASSERT_TRUE(devhost::Call("TestNotQLX", {devhost::Bool(true)}, &r, &error));
    EXPECT_EQ(r.type, devhost::Type::Boolean);
    EXPECT_FALSE(r.b);
    ASSERT_TRUE(devhost::Call("TestNotQLX", {devhost::Bool(false)}, &r, &error));
    EXPECT_TRUE(r.b);

    ASSERT_TRUE(devhost::Call("TestTwiceQLX", {devhost::Str(s), devhost::Int(3)}, &r, &error));
    ASSERT_EQ(r.type, devhost::Type::String);
    EXPECT_EQ(Text(r.s), "ababab");
    // The result's reference belongs to the caller of devhost::Call, which does not release it.
    devhost::Release(r.s);

    ASSERT_TRUE(devhost::Call("TestNothingQLX", {devhost::Str(nullptr)}, &r, &error));
    EXPECT_EQ(r.type, devhost::Type::None);

    // A wrong type is refused before the call.
    const int32_t calls = gCalls;
    EXPECT_FALSE(devhost::Call("TestMixQLX", {devhost::Str(s)}, &r, &error));
    EXPECT_EQ(error, "argument 1 (n) of TestMixQLX must be integer, not string");
    EXPECT_FALSE(devhost::Call("TestMixQLX", {devhost::Int(1), devhost::Int(1)}, &r, &error));
    EXPECT_EQ(gCalls, calls);
    devhost::Release(s);
}

TEST_F(Registering, HarnessReportsOwnershipFaults) {
    Register(reinterpret_cast<void *>(TestLeak), "TestLeakQLX(s as string) as string");
    Register(reinterpret_cast<void *>(TestReturnArgument), "TestReturnArgumentQLX(s as string) as string");
    Register(reinterpret_cast<void *>(TestReleaseArgument), "TestReleaseArgumentQLX(s as string) as integer");
    rbtest::EnsureLoaded();
    const size_t before = devhost::LiveStringCount();
    EXPECT_TRUE(Reports([] { rbtest::Call("TestLeakQLX", {rbtest::Text("a")}); }, "left 2 strings alive"));
    // An assertion, because the next line releases the newest live string and must hit the leaked
    // one. Only one of the two strings reported outlives the call.
    ASSERT_EQ(devhost::LiveStringCount(), before + 1);
    devhost::Release(devhost::LiveStrings().back());
    EXPECT_TRUE(Reports([] { rbtest::Call("TestReturnArgumentQLX", {rbtest::Text("a")}); }, "alive before the call"));
    EXPECT_TRUE(Reports([] { rbtest::Call("TestReleaseArgumentQLX", {rbtest::Text("a")}); }, "released its argument"));
    EXPECT_TRUE(Reports([] { rbtest::Call("NoSuchQLX", {}); }, "no function NoSuchQLX"));
    // Even after a faulty call the count is back where it was, so the harness cleans up without a
    // second release bringing down the test.
    EXPECT_EQ(devhost::LiveStringCount(), before);
}

TEST(Harness, CallHandsBackTheResultAndLeavesNothingAlive) {
    // Matches do not overlap: "aa" is found at 0 and 2 in "aaaa", where overlapping ones would
    // make 3.
    EXPECT_EQ(rbtest::Call("CountOccurancesQLX", {rbtest::Text("aaaa"), rbtest::Text("aa")}).integer, 2);
    rbtest::EnsureLoaded();
    const size_t before = devhost::LiveStringCount();
    rbtest::Result n = rbtest::Call("NativeStringQLX", {rbtest::Text("\xC3\xA9", EncodingUTF16)});
    EXPECT_FALSE(n.isNil);
    // The result holds its own bytes, which can be read although the host string they came from is
    // no longer alive.
    EXPECT_EQ(n.bytes, "\xC3\xA9");
    EXPECT_EQ(n.encoding, EncodingUTF8);
    EXPECT_EQ(devhost::LiveStringCount(), before);
    EXPECT_EQ(rbtest::Hex("A\xE9"), "41 E9");
    EXPECT_EQ(rbtest::Utf16("\xC3\xA9"), rbtest::Units16({0xE9}));
}
