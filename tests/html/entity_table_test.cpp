// The entity table against the HTML 4.01 entity sets, typed here in the sets' own order
// with their decimal codes, and its two look-ups against plain walks of the table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "html/entity_table.h"
#include "tests/harness.h"

using rbtest::Utf8;

namespace {

// One expected row: the bare name, without '&' or ';', and its code point. The tests take their
// expected names and codes from this list rather than from HtmlEntityTable, so a slip in the table
// can't confirm itself.
struct Entity {
    const char *name;
    uint32_t code;
};

// HTML 4.01: the Latin-1 set, the symbol set, the special set; then "apos".
// clang-format off
const Entity kHtml401[] = {
    {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165}, {"brvbar", 166}, {"sect", 167},
    {"uml", 168}, {"copy", 169}, {"ordf", 170}, {"laquo", 171}, {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175},
    {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183},
    {"cedil", 184}, {"sup1", 185}, {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199},
    {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207},
    {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221}, {"THORN", 222}, {"szlig", 223},
    {"agrave", 224}, {"aacute", 225}, {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230}, {"ccedil", 231},
    {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239},
    {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245}, {"ouml", 246}, {"divide", 247},
    {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251}, {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},

    {"fnof", 402},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918}, {"Eta", 919}, {"Theta", 920},
    {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928},
    {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950}, {"eta", 951}, {"theta", 952},
    {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960},
    {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"bull", 8226}, {"hellip", 8230}, {"prime", 8242}, {"Prime", 8243}, {"oline", 8254}, {"frasl", 8260},
    {"weierp", 8472}, {"image", 8465}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629},
    {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712}, {"notin", 8713}, {"ni", 8715},
    {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736},
    {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834}, {"sup", 8835}, {"nsub", 8836},
    {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901},
    {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002},
    {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},

    {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"circ", 710}, {"tilde", 732},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207},
    {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221},
    {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"permil", 8240}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"euro", 8364},

    {"apos", 39},
};
// clang-format on

const HtmlEntity *WalkByCode(uint32_t code) {
    // The row with code 0 ends the table. The loop stops before comparing that row, so a search
    // for code 0 gives nullptr, and the look-ups are held to the same answer.
    for (const HtmlEntity *row = HtmlEntityTable; row->code != 0; ++row) {
        if (row->code == code) return row;
    }
    return nullptr;
}

// The exact meaning of a name look-up: same length, same units, case included. It is slow but has
// no packing or hashing that could make two different names look alike.
const HtmlEntity *WalkByName(const std::u16string &units) {
    for (const HtmlEntity *row = HtmlEntityTable; row->code != 0; ++row) {
        std::string name = row->name;
        // Equal lengths first: this keeps units[i] in range below, and keeps "amp" followed by a
        // zero unit apart from "amp".
        if (name.size() != units.size()) continue;
        bool same = true;
        // The whole 16-bit unit is compared, not its low byte: 0x0161 is not 'a' (0x61), though
        // their low bytes agree.
        for (size_t i = 0; i < name.size(); ++i) same = same && units[i] == static_cast<unsigned char>(name[i]);
        if (same) return row;
    }
    return nullptr;
}

}  // namespace

// The typed list becomes a map by name, and the table's rows are then looked up in it one by one.
// The table's own order is checked in the same pass, since the list is not in code order.
TEST(HtmlEntityTable, HoldsExactlyTheHtml401EntitiesAndAposInCodeOrder) {
    std::map<std::string, uint32_t> expected;
    std::set<uint32_t> codes;
    for (const Entity &e : kHtml401) {
        // Both inserts report a duplicate by name, so a name or code typed twice above is seen
        // here, not just as a wrong total below.
        EXPECT_TRUE(expected.emplace(e.name, e.code).second) << e.name;
        EXPECT_TRUE(codes.insert(e.code).second) << e.name;
    }
    // The 252 entities of HTML 4.01, and "apos".
    ASSERT_EQ(expected.size(), 253u);

    // Counted up to the end row, independently of the constant, so that the two can be compared.
    int32_t rows = 0;
    while (HtmlEntityTable[rows].code != 0) ++rows;
    ASSERT_EQ(rows, kHtmlEntityCount);
    // The end row has no name, so a walk must test the code before it reads the name.
    EXPECT_EQ(HtmlEntityTable[rows].name, nullptr);
    for (int32_t i = 0; i < rows; ++i) {
        const HtmlEntity &row = HtmlEntityTable[i];
        SCOPED_TRACE(row.name);
        auto found = expected.find(row.name);
        // Fatal, because the next line reads through the iterator.
        ASSERT_NE(found, expected.end());
        EXPECT_EQ(row.code, found->second);
        if (i > 0) {
            // Strictly greater, so the rows are sorted and no code occurs twice: 34, 38, 39 and so
            // on. The first row has none before it to compare with.
            EXPECT_GT(row.code, HtmlEntityTable[i - 1].code);
        }
    }
}

TEST(HtmlEntityTable, LookUpByCodeAgreesWithTheWalk) {
    // Beyond U+FFFF too, where a code's low 16 bits may equal a row's code.
    for (uint32_t code = 0; code <= 0x1FFFF; ++code) {
        // Pointers are compared: a look-up must return the table's own row, not an equal copy.
        ASSERT_EQ(HtmlEntityByCode(code), WalkByCode(code)) << code;
        ASSERT_EQ(HtmlEntityByCodeQuick(code), WalkByCode(code)) << code;
    }
    // Cut to 16 bits, 0x10022 would be 34 ("quot") and 0x100A0 would be 160 ("nbsp"). The last two
    // lie past the loop's end: the first value beyond Unicode and the largest the type holds.
    for (uint32_t code : {0x10022u, 0x100A0u, 0x110000u, 0xFFFFFFFFu}) EXPECT_EQ(HtmlEntityByCodeQuick(code), nullptr);
}

// The walk decides what each probe should give, so a near miss may happen to be a real name: "sup"
// with '1' added is "sup1".
TEST(HtmlEntityTable, LookUpByNameAgreesWithTheWalk) {
    // Every name, and near misses of each: shortened, lengthened, one unit changed, case
    // flipped, and a unit beyond ASCII whose low byte is the name's letter.
    std::vector<std::u16string> probes = {u"", u"a", u"\0", std::u16string(u"am\0", 3), u"ampx", u"AMP"};
    for (const HtmlEntity *row = HtmlEntityTable; row->code != 0; ++row) {
        std::u16string name(row->name, row->name + strlen(row->name));
        probes.push_back(name);
        // Relies on no name being empty, or the length would wrap round.
        probes.push_back(name.substr(0, name.size() - 1));
        probes.push_back(name + u"a");
        probes.push_back(name + u"1");
        probes.push_back(name + std::u16string(1, u'\0'));  // packs like the name itself
        // A fresh copy for each place, so a probe differs from its name in one unit only.
        for (size_t i = 0; i < name.size(); ++i) {
            std::u16string changed = name;
            // In a letter this bit is the case, so "prime" becomes "Prime", another row. A digit
            // becomes a control character: '4' (0x34) gives 0x14.
            changed[i] = static_cast<char16_t>(changed[i] ^ 0x20);
            probes.push_back(changed);
            // Starts again from name[i], not from the unit just flipped; so does the next change.
            changed[i] = static_cast<char16_t>(name[i] + 0x100);
            probes.push_back(changed);
            // The next letter can also make another name: "Mu" becomes "Nu".
            changed[i] = static_cast<char16_t>(name[i] + 1);
            probes.push_back(changed);
        }
    }
    for (const std::u16string &p : probes) {
        const uint16_t *units = reinterpret_cast<const uint16_t *>(p.data());
        ASSERT_EQ(HtmlEntityByName(units, static_cast<int32_t>(p.size())), WalkByName(p))
            << rbtest::Hex(std::string(reinterpret_cast<const char *>(p.data()), 2 * p.size()));
        ASSERT_EQ(HtmlEntityByNameQuick(units, static_cast<int32_t>(p.size())), WalkByName(p))
            << rbtest::Hex(std::string(reinterpret_cast<const char *>(p.data()), 2 * p.size()));
    }
}

// Goes through the plug-in's two entry points instead of the table, so the look-ups, the coders
// and the conversion of the text are tested together. For "euro", "&euro;" must decode to the
// UTF-8 bytes E2 82 AC, and those bytes must encode to "&euro;" again.
TEST(HtmlEntityTable, EveryRowEncodesToItsNameAndDecodesToItsCharacter) {
    for (const Entity &e : kHtml401) {
        SCOPED_TRACE(e.name);
        std::string reference = std::string("&") + e.name + ";";
        rbtest::Result decoded = rbtest::Call("DecodingFromHTMLQLX", {rbtest::Text(reference)});
        EXPECT_EQ(decoded.bytes, Utf8(e.code));
        EXPECT_EQ(decoded.encoding, EncodingUTF8);
        // The apostrophe alone is written by number.
        rbtest::Result encoded = rbtest::Call("EncodingToHTMLQLX", {rbtest::Text(Utf8(e.code))});
        // Code 39 is thus the one row that doesn't come back as it went in: "&apos;" is read, but
        // "&#39;" is written.
        EXPECT_EQ(encoded.bytes, e.code == 39 ? "&#39;" : reference);
    }
}

// Checks the ready-made UTF-16 form of each row, with its '&' and ';', against one built from the
// name.
TEST(HtmlEntityTable, EveryRowsUnitsAreItsReference) {
    for (const HtmlEntity *row = HtmlEntityTable; row->code != 0; ++row) {
        const HtmlEntityUnits &u = HtmlEntityUnitsOf(row);
        // The count sets the length of the string, so a wrong count fails as a wrong unit does:
        // "lt" needs 4 units, "thetasym" 10.
        EXPECT_EQ(std::u16string(u.units, u.units + u.count),
                  u"&" + std::u16string(row->name, row->name + strlen(row->name)) + u";")
            << row->name;
    }
}
