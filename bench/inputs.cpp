#include "bench/inputs.h"

#include <cstdint>
#include <vector>

#include "tests/reference/utf8.h"

namespace bench {
namespace {

constexpr size_t kPoolSize = kMinSpan + kLargestWindow + 4096;

struct Rng {
    uint64_t state;
    uint64_t Next() {
        // xorshift64*: fast, and far from periodic at these lengths.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    size_t Below(size_t n) { return static_cast<size_t>((Next() >> 33) % n); }
};

const char *const kWords[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on",
    "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they",
    "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when",
    "will", "would", "who", "so", "no", "time", "people", "year", "way", "day", "thing", "man", "world",
    "life", "hand", "part", "child", "eye", "woman", "place", "work", "week", "case", "point", "number",
    "group", "problem", "fact", "government", "company", "system", "program", "question", "school",
    "state", "family", "student", "country", "money", "story", "business", "water", "morning", "London",
    "Tuesday", "Smith", "information", "development", "environment", "experience", "understand",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

const char *const kOpenTags[] = {"<p>", "<b>", "<i>", "<em>", "<span class=\"note\">", "<a href=\"/index.html\">",
                                 "<li>", "<td>"};
const char *const kCloseTags[] = {"</p>", "</b>", "</i>", "</em>", "</span>", "</a>", "</li>", "</td>"};

// Prose in sentences, paragraphs in <p>, now and then a word in an inline element, a
// number, a comma or an ampersand; lines end with LF.
std::string MakeText(size_t n) {
    Rng rng{0x9E3779B97F4A7C15ULL};
    std::string s;
    s.reserve(n + 256);
    size_t column = 0;
    while (s.size() < n) {
        if (rng.Below(12) == 0) s += "<p>";
        size_t words = 6 + rng.Below(14);
        for (size_t w = 0; w < words; ++w) {
            size_t pick = rng.Below(40);
            std::string word = kWords[rng.Below(kWordCount)];
            if (w == 0) word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
            if (pick == 0) {
                size_t t = rng.Below(8);
                word = std::string(kOpenTags[t]) + word + kCloseTags[t];
            } else if (pick == 1) {
                word = std::to_string(rng.Below(100000));
            } else if (pick == 2) {
                word = "&";
            }
            s += word;
            column += word.size();
            if (w + 1 < words) {
                if (rng.Below(10) == 0) s += ',';
                if (column > 70) {
                    s += '\n';
                    column = 0;
                } else {
                    s += ' ';
                    ++column;
                }
            }
        }
        s += rng.Below(8) == 0 ? "?" : ".";
        if (rng.Below(6) == 0) {
            s += "</p>\n";
            column = 0;
        } else {
            s += ' ';
        }
    }
    return s;
}


// Words in one script at a time: French and German with accents, Greek, Cyrillic,
// Chinese and Japanese, with emoji among them; spaces, punctuation and line breaks.
std::string MakeMixed(size_t n) {
    Rng rng{0xD1B54A32D192ED03ULL};
    const uint32_t accents[] = {0xE9, 0xE8, 0xEA, 0xE0, 0xE7, 0xF4, 0xFC, 0xF6, 0xE4, 0xDF, 0xF1, 0x153};
    std::string s;
    s.reserve(n + 64);
    while (s.size() < n) {
        size_t script = rng.Below(6);
        size_t letters = 2 + rng.Below(7);
        for (size_t k = 0; k < letters; ++k) {
            uint32_t c;
            switch (script) {
                case 0:
                case 1:  // Latin, an accent in every fourth letter
                    c = rng.Below(4) == 0 ? accents[rng.Below(12)] : 'a' + static_cast<uint32_t>(rng.Below(26));
                    break;
                case 2:
                    c = 0x3B1 + static_cast<uint32_t>(rng.Below(25));  // Greek
                    break;
                case 3:
                    c = 0x430 + static_cast<uint32_t>(rng.Below(32));  // Cyrillic
                    break;
                case 4:
                    c = 0x4E00 + static_cast<uint32_t>(rng.Below(0x5000));  // CJK ideographs
                    break;
                default:
                    c = rng.Below(3) == 0 ? 0x1F600 + static_cast<uint32_t>(rng.Below(80))  // emoji
                                          : 0x3041 + static_cast<uint32_t>(rng.Below(86));  // hiragana
                    break;
            }
            reference::AppendUtf8(s, c);
        }
        size_t gap = rng.Below(16);
        s += gap == 0 ? ".\n" : gap == 1 ? ", " : " ";
    }
    return s;
}

// Western European prose: the words of MakeText, one in three with an accented letter
// of ISO 8859-1 in place of one of its own, so that every character has a byte in both
// code pages and a third or so of the words need two UTF-8 bytes somewhere.
std::string MakeLatin(size_t n) {
    Rng rng{0x8BB84B93962EACC9ULL};
    const uint32_t accents[] = {0xE9, 0xE8, 0xEA, 0xE0, 0xE7, 0xF4, 0xFC, 0xF6, 0xE4, 0xDF, 0xF1, 0xC9, 0xE2, 0xEE, 0xFB, 0xEB};
    std::string s;
    s.reserve(n + 64);
    size_t column = 0;
    while (s.size() < n) {
        const std::string word = kWords[rng.Below(kWordCount)];
        const size_t accented = rng.Below(3) == 0 ? rng.Below(word.size()) : word.size();
        for (size_t k = 0; k < word.size(); ++k) {
            if (k == accented) {
                reference::AppendUtf8(s, accents[rng.Below(16)]);
            } else {
                s += word[k];
            }
        }
        column += word.size() + 1;
        const size_t gap = rng.Below(12);
        if (column > 70) {
            s += gap == 0 ? ".\n" : "\n";
            column = 0;
        } else {
            s += gap == 0 ? ". " : gap == 1 ? ", " : " ";
        }
    }
    return s;
}

std::string MakeRandom(size_t n) {
    Rng rng{0xA0761D6478BD642FULL};
    std::string s(n, '\0');
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t v = rng.Next();
        for (int b = 0; b < 8; ++b) s[i + b] = static_cast<char>(v >> (8 * b));
    }
    return s;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string_view Pool(Kind kind) {
    static std::string pools[4];
    const int index = kind == Kind::Text ? 0 : kind == Kind::Mixed ? 1 : kind == Kind::Latin ? 2 : 3;
    std::string &pool = pools[index];
    if (pool.empty()) {
        pool = kind == Kind::Text    ? MakeText(kPoolSize)
               : kind == Kind::Mixed ? MakeMixed(kPoolSize)
               : kind == Kind::Latin ? MakeLatin(kPoolSize)
                                     : MakeRandom(kPoolSize);
        pool.resize(kPoolSize);
    }
    return pool;
}

size_t WindowCount(size_t size) {
    if (size == 0) return 2;
    size_t count = (kMinSpan + size - 1) / size;
    return count < 2 ? 2 : count;
}

std::string_view Window(Kind kind, size_t size, size_t k) {
    std::string_view pool = Pool(kind);
    // Consecutive windows, so a benchmark's span is exactly count * size; their starts
    // wander through every alignment. One byte stays before each window, where the host
    // keeps a byte of its own ahead of the text.
    size_t start = 1 + (k % WindowCount(size)) * size + (k * 7) % 61;
    size_t end = start + size;
    if (kind != Kind::Random) {
        auto at = [&](size_t i) { return static_cast<unsigned char>(pool[i]); };
        while (start < end && IsContinuation(at(start))) ++start;
        while (end > start && end < pool.size() && IsContinuation(at(end))) --end;
    }
    return pool.substr(start, end - start);
}

}  // namespace bench
