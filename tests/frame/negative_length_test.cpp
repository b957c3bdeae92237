// A host string record whose length is negative holds no text. Every string parameter of
// every registered declaration is given such a record in turn, through the development
// host, and the call must give what it gives for an empty record in the same place: the
// text behind the record is never read, and ClearStringContentQLX writes none of it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

namespace {

// A value for each non-string parameter that makes the call do real work.
int32_t IntegerFor(const devhost::Param &p) {
    const std::string &n = p.name;
    if (n == "hexlen") return 2;
    if (n == "linelen") return 4;
    if (n == "LineLen") return 72;
    if (n == "options") return 1;
    if (n == "kind") return 1;
    if (n == "Length") return 4;
    return p.defaultText ? std::stoi(*p.defaultText) : 0;
}

// The argument texts: each string parameter gets its own, so that a mix-up shows.
std::string TextFor(size_t position) {
    static const char *const kTexts[] = {"a<b>&c =\xC3\xA9", "ba", "[", "]", " ", "."};
    return kTexts[position % (sizeof kTexts / sizeof kTexts[0])];
}

struct Outcome {
    rbtest::Result result;
    std::string stored;  // the bytes of the record under test, its length set back

    std::string Text() const {
        return (result.isNil ? std::string("nil") : rbtest::Hex(result.bytes) + " @" + std::to_string(result.encoding)) +
               " i=" + std::to_string(result.integer) + " b=" + std::to_string(result.boolean) + " stored=" +
               rbtest::Hex(stored);
    }
};

// Calls d with the record of string parameter `target` given `length` in place of its
// text's own.
Outcome CallWithLength(const devhost::Declaration &d, size_t target, int32_t length) {
    std::vector<devhost::Value> args;
    std::vector<HostString> made;
    HostString record = nullptr;
    for (size_t i = 0; i < d.params.size(); ++i) {
        const devhost::Param &p = d.params[i];
        switch (p.type) {
            case devhost::Type::String: {
                HostString s = devhost::NewText(TextFor(i));
                made.push_back(s);
                args.push_back(devhost::Str(s));
                if (i == target) record = s;
                break;
            }
            case devhost::Type::Integer: args.push_back(devhost::Int(IntegerFor(p))); break;
            case devhost::Type::Boolean: args.push_back(devhost::Bool(false)); break;
            case devhost::Type::None: break;
        }
    }
    const int32_t own = record->length;
    record->length = length;
    Outcome out;
    out.result = rbtest::CallWith(d.name, args);
    record->length = own;
    out.stored = devhost::Bytes(record);
    for (HostString s : made) devhost::Release(s);
    return out;
}

TEST(NegativeLength, EveryStringParameterReadsAsEmpty) {
    rbtest::EnsureLoaded();
    size_t tried = 0;
    for (const devhost::Declaration &d : devhost::Registrations()) {
        for (size_t i = 0; i < d.params.size(); ++i) {
            if (d.params[i].type != devhost::Type::String) continue;
            SCOPED_TRACE(d.text + ", parameter " + d.params[i].name);
            const std::string empty = CallWithLength(d, i, 0).Text();
            for (int32_t length : {-1, -2, INT32_MIN}) {
                SCOPED_TRACE(length);
                EXPECT_EQ(CallWithLength(d, i, length).Text(), empty);
            }
            ++tried;
        }
    }
    EXPECT_GT(tried, 0u);
}

}  // namespace
