/*
 * Estimates how many guesses a password takes by collecting candidate matches over its UTF-16
 * characters and then choosing the cheapest cover. Each matcher (dictionary, reversed, l33t,
 * pinyin, keyboard walk, sequence, year, date, repeat) appends Match spans with a guess count to
 * one vector. The word and syllable indexes and the keyboard graphs are built once, on first use,
 * into function statics from the included ranked tables. guessesOf runs the matchers and then a
 * dynamic program over match ends, where covers made of more pieces cost more. repeatMatches
 * recurses into guessesOf for the repeated unit, and estimateStrength converts and truncates the
 * text, then maps the count to four bands.
 */
#include "checkup/strength.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text/gb18030.h"

namespace vorda::checkup {

namespace {

#include "checkup/strength_tables.inc"

// Passwords are cut to this many UTF-16 units before estimating, which bounds the quadratic
// matchers and the n-by-(n+1) tables in guessesOf.
constexpr std::size_t kMaxLength = 64;
// Base of the term added for each extra piece in guessesOf: a cover of l pieces gets 10000 to the
// power l-1 added, so splitting into more pieces has to pay for itself.
constexpr double kMinGuessesBeforeGrowingSequence = 10000;
// Least guesses a match may claim when it covers only part of the password: 10 for one character,
// 50 for longer spans; a match of the whole password may go down to 1.
constexpr double kMinSubmatchSingle = 10, kMinSubmatchMulti = 50;
// Least year distance yearGuesses returns, so a year close to the reference year still costs 20.
constexpr int kMinYearSpace = 20;

using Chars = std::u16string;

bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Only ASCII A-Z is folded; every other character passes unchanged.
char16_t lower(char16_t c) { return isUpper(c) ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Binomial coefficient as a double, 0 when k > n. Multiplying before dividing keeps each step
// whole: choose(5,2) goes 1*4/1 = 4, then 4*5/2 = 10.
double choose(int n, int k) {
    if (k > n) return 0;
    double r = 1;
    for (int d = 1; d <= k; ++d) r = r * (n - k + d) / d;
    return r;
}

// word -> its best rank among the lists; the words are the tables' own bytes.
struct Words {
    // A rank is the 1-based line number within a list; a word found in several lists keeps its
    // smallest.
    std::unordered_map<std::string_view, int> rank;
    // The beginnings of the words up to kPrefix characters: a text that
    // begins no word needs no longer look-ups.
    static constexpr std::size_t kPrefix = 5;
    std::unordered_set<std::string_view> prefixes;
    // Length of the longest word, which caps the lengths eachWord tries from each start.
    std::size_t longest = 0;
};

// Built once on the first call and cached in a function static.
const Words& words() {
    static const Words w = [] {
        Words w;
        w.rank.reserve(90000);
        w.prefixes.reserve(200000);
        for (const RankedList& list : kRankedLists) {
            int r = 0;
            const std::string_view all(list.words);
            for (std::size_t at = 0; at < all.size();) {
                const std::size_t end = all.find('\n', at);
                const std::string_view word = all.substr(at, end - at);
                ++r;
                // Every prefix of length 1 to kPrefix is recorded, the whole word included when it
                // is that short, so eachWord can stop as soon as a short text begins no word.
                for (std::size_t k = 1; k <= std::min(word.size(), Words::kPrefix); ++k) w.prefixes.insert(word.substr(0, k));
                auto [it, added] = w.rank.emplace(word, r);
                // emplace keeps the first rank found, and a later list can only lower it.
                if (!added && r < it->second) it->second = r;
                w.longest = std::max(w.longest, word.size());
                at = end + 1;
            }
        }
        return w;
    }();
    return w;
}

// Pinyin syllables and their ranks, for names and phrases typed in pinyin.
struct Syllables {
    std::unordered_map<std::string_view, int> rank;
    std::size_t longest = 0;
};

// Only the list named "pinyin" is read; a syllable listed twice keeps its first rank because
// emplace does not overwrite.
const Syllables& syllables() {
    static const Syllables y = [] {
        Syllables y;
        for (const RankedList& list : kRankedLists) {
            if (std::string_view(list.name) != "pinyin") continue;
            int r = 0;
            const std::string_view all(list.words);
            for (std::size_t at = 0; at < all.size();) {
                const std::size_t end = all.find('\n', at);
                y.rank.emplace(all.substr(at, end - at), ++r);
                y.longest = std::max(y.longest, end - at);
                at = end + 1;
            }
        }
        return y;
    }();
    return y;
}

// neighbours holds one entry per direction in table order; in a two-character entry, index 1 is
// the character typed with Shift.
struct Keyboard {
    std::unordered_map<char16_t, std::vector<std::string>> neighbours;  // "-" where none
    std::string shifted;  // characters typed with Shift
    // startingPositions is the number of keys and averageDegree the real neighbours per key; both
    // feed the walk guess formula in spatialMatches.
    double startingPositions = 0, averageDegree = 0;
};

// Each line is a key character, one separator, then space-separated neighbour entries from column
// 2. Every entry other than "-" adds one to the degree total, and the second character of each
// two-character entry joins shifted once.
Keyboard keyboard(std::string_view lines) {
    Keyboard k;
    double degrees = 0;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        const std::string_view line = lines.substr(at, end - at);
        at = end + 1;
        std::vector<std::string>& n = k.neighbours[static_cast<unsigned char>(line[0])];
        for (std::size_t p = 2; p < line.size();) {
            const std::size_t e = std::min(line.find(' ', p), line.size());
            n.emplace_back(line.substr(p, e - p));
            if (n.back() != "-") {
                ++degrees;
                if (n.back().size() == 2 && k.shifted.find(n.back()[1]) == std::string::npos) k.shifted += n.back()[1];
            }
            p = e + 1;
        }
    }
    k.startingPositions = static_cast<double>(k.neighbours.size());
    // Average over all keys: the total of non-"-" entries divided by the number of keys.
    k.averageDegree = degrees / k.startingPositions;
    return k;
}

const std::array<Keyboard, 2>& keyboards() {
    // Built once: index 0 from k_qwerty, index 1 from k_keypad; spatialMatches walks both.
    static const std::array<Keyboard, 2> k{keyboard(k_qwerty), keyboard(k_keypad)};
    return k;
}

int referenceYear() {
    static const int year = [] {
        // The UTC calendar year from the system clock, read on first use and then fixed for the
        // process; years and dates are scored by their distance from it.
        const std::chrono::year_month_day d{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        return static_cast<int>(d.year());
    }();
    return year;
}

struct Match {
    // i and j are inclusive indexes into the password; guesses counts that span alone, before the
    // floors of guessesOf.
    std::size_t i = 0, j = 0;  // first and last character
    double guesses = 1;
    bool bruteForce = false;
};

// Ways the letters could have been capitalised: 1 with no capitals, 2 for all capitals or a single
// capital at the start or the end. Characters that are not ASCII letters count for neither side.
double uppercaseVariations(const Chars& token) {
    int upper = 0, low = 0;
    for (char16_t c : token) upper += isUpper(c), low += isLower(c);
    if (upper == 0) return 1;
    const bool firstOnly = upper == 1 && isUpper(token.front());
    const bool lastOnly = upper == 1 && isUpper(token.back());
    if (low == 0 || firstOnly || lastOnly) return 2;
    // Otherwise the sum of C(upper+lower, k) for k up to the smaller count. Example "PaSsword": 2
    // upper and 6 lower give C(8,1)+C(8,2) = 8+28 = 36.
    double v = 0;
    for (int k = 1; k <= std::min(upper, low); ++k) v += choose(upper + low, k);
    return v;
}

// The characters as bytes for looking up words: what no word holds (outside
// printable ASCII) becomes a byte no word has.
std::string lookupBytes(const Chars& s) {
    // Space also maps here, since the printable range starts at 0x21, so a word never spans a
    // space or a non-ASCII character; the result keeps one byte per UTF-16 unit, so its indexes
    // match pw.
    std::string b(s.size(), '\x01');
    for (std::size_t k = 0; k < s.size(); ++k)
        if (s[k] >= 0x21 && s[k] <= 0x7E) b[k] = static_cast<char>(s[k]);
    return b;
}

// Each word of the lists within s, its first character and length.
template <class Found>
void eachWord(const std::string& s, std::size_t minLength, Found found) {
    const Words& w = words();
    // For each start, lengths grow up to the longest word. The loop breaks at the first
    // unmatchable byte, and for lengths up to kPrefix at the first text that begins no word, since
    // no longer text from that start can be a word then. Lengths below minLength still prune but
    // are not looked up.
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t len = 1; len <= std::min(w.longest, s.size() - i); ++len) {
            if (s[i + len - 1] == '\x01') break;
            const std::string_view text(s.data() + i, len);
            if (len <= Words::kPrefix && !w.prefixes.contains(text)) break;
            if (len < minLength) continue;
            const auto it = w.rank.find(text);
            if (it != w.rank.end()) found(i, len, it->second);
        }
}

void dictionaryMatches(const Chars& pw, const Chars& low, std::vector<Match>& out) {
    const std::size_t n = pw.size();
    const std::string forward = lookupBytes(low);
    // A forward match costs its rank times the capitalisation variants of the original characters:
    // a word of rank 5 typed with one leading capital costs 5*2 = 10 before floors.
    eachWord(forward, 1, [&](std::size_t i, std::size_t len, int rank) {
        out.push_back({i, i + len - 1, rank * uppercaseVariations(pw.substr(i, len))});
    });
    // Reversed: a guess more; a palindrome is just the word.
    const std::string backward(forward.rbegin(), forward.rend());
    eachWord(backward, 2, [&](std::size_t i, std::size_t len, int rank) {
        // Position i in the reversed bytes maps back to first = n - i - len: in an 8-character
        // password, a reversed hit at 0 of length 3 covers characters 5 to 7.
        const std::size_t first = n - i - len;
        const Chars token = pw.substr(first, len);
        // A palindrome reads the same both ways, so the forward pass has already found it at its
        // plain cost.
        if (Chars(token.rbegin(), token.rend()) == token) return;
        out.push_back({first, first + len - 1, rank * uppercaseVariations(token) * 2});
    });
}

// Runs of two or more pinyin syllables (wangxiaoming, woaini): one guess for
// each choice of syllables, the common ones first, so the product of their ranks.
void pinyinMatches(const Chars& pw, const Chars& low, std::vector<Match>& out) {
    const Syllables& y = syllables();
    const std::string s = lookupBytes(low);
    const std::size_t n = s.size();
    // The dynamic program restarts at each start i and, from each reachable position, tries
    // syllables up to the longest one.
    for (std::size_t i = 0; i < n; ++i) {
        // fewest[j]: the smallest product of ranks of syllables covering i..j-1; count[j] how many.
        std::vector<double> fewest(n + 1, HUGE_VAL);
        std::vector<int> count(n + 1, 0);
        fewest[i] = 1;
        for (std::size_t p = i; p < n; ++p) {
            if (fewest[p] == HUGE_VAL) continue;
            for (std::size_t len = 1; len <= std::min(y.longest, n - p); ++len) {
                // Syllables hold only lowercase ASCII letters, so any other byte ends the
                // extension from p.
                if (s[p + len - 1] < 'a' || s[p + len - 1] > 'z') break;
                const auto it = y.rank.find(std::string_view(s.data() + p, len));
                if (it == y.rank.end()) continue;
                const double g = fewest[p] * it->second;
                // count follows the path with the smallest product of ranks, not the path with the
                // most syllables.
                if (g < fewest[p + len]) fewest[p + len] = g, count[p + len] = count[p] + 1;
            }
            // Every end p reached with two or more syllables is reported, so a long pinyin run
            // also yields its shorter multi-syllable prefixes from the same start.
            if (p > i && count[p] >= 2)
                out.push_back({i, p - 1, fewest[p] * uppercaseVariations(pw.substr(i, p - i))});
        }
        // The inner loop reports only ends before n, so the span that reaches the last character
        // is added here.
        if (count[n] >= 2) out.push_back({i, n - 1, fewest[n] * uppercaseVariations(pw.substr(i, n - i))});
    }
}

// l33t: symbols and digits standing for letters.
constexpr std::pair<char16_t, std::u16string_view> kL33t[] = {
    {u'4', u"a"}, {u'@', u"a"}, {u'8', u"b"}, {u'(', u"c"}, {u'{', u"c"}, {u'[', u"c"}, {u'<', u"c"},
    {u'3', u"e"}, {u'6', u"g"}, {u'9', u"g"}, {u'1', u"il"}, {u'!', u"i"}, {u'|', u"il"}, {u'7', u"lt"},
    {u'0', u"o"}, {u'$', u"s"}, {u'5', u"s"}, {u'+', u"t"}, {u'%', u"x"}, {u'2', u"z"},
};

void l33tMatches(const Chars& pw, const Chars& low, std::vector<Match>& out) {
    std::vector<std::pair<char16_t, std::u16string_view>> present;
    for (const auto& sub : kL33t)
        if (low.find(sub.first) != Chars::npos) present.push_back(sub);
    if (present.empty()) return;
    // Every way to read the symbols present, up to a bound.
    std::vector<std::vector<char16_t>> readings{{}};
    for (const auto& sub : present) {
        std::vector<std::vector<char16_t>> more;
        for (const auto& r : readings)
            for (char16_t letter : sub.second) {
                // Once 32 readings are built, each later inner loop stops at once, so no more than
                // 32 are ever tried.
                if (more.size() >= 32) break;
                auto next = r;
                next.push_back(letter);
                more.push_back(std::move(next));
            }
        readings = std::move(more);
    }
    for (const auto& reading : readings) {
        Chars read = low;
        // In one reading every occurrence of a symbol becomes the same letter.
        for (std::size_t s = 0; s < present.size(); ++s) std::replace(read.begin(), read.end(), present[s].first, reading[s]);
        eachWord(lookupBytes(read), 2, [&](std::size_t i, std::size_t len, int rank) {
            // Each letter read from a symbol: how many ways it could have been written.
            double variations = 1;
            bool any = false;
            for (std::size_t s = 0; s < present.size(); ++s) {
                int subbed = 0, plain = 0;
                for (std::size_t k = i; k < i + len; ++k) {
                    subbed += low[k] == present[s].first;
                    plain += low[k] == reading[s];
                }
                if (subbed == 0) continue;
                any = true;
                if (plain == 0) {
                    variations *= 2;
                    continue;
                }
                double v = 0;
                for (int k = 1; k <= std::min(subbed, plain); ++k) v += choose(subbed + plain, k);
                variations *= v;
            }
            // A word with no substituted character is the dictionary match itself and is skipped
            // here.
            if (any) out.push_back({i, i + len - 1, rank * uppercaseVariations(pw.substr(i, len)) * variations});
        });
    }
}

// A walk continues while each next character sits in a neighbour entry of the previous one. Walks
// of 3 or more characters become matches, and scanning resumes at the character that broke the
// walk.
void spatialMatches(const Chars& pw, std::vector<Match>& out) {
    const std::size_t n = pw.size();
    for (const Keyboard& k : keyboards()) {
        for (std::size_t i = 0; i + 1 < n;) {
            std::size_t j = i + 1;
            // shifted counts characters typed with Shift, starting with the first character when
            // it is in the layout's shifted set.
            int turns = 0, shifted = k.shifted.find(static_cast<char>(pw[i])) != std::string::npos && pw[i] < 0x80;
            int lastDirection = -1;
            for (;; ++j) {
                bool found = false;
                if (j < n) {
                    const auto it = k.neighbours.find(pw[j - 1]);
                    if (it != k.neighbours.end())
                        for (std::size_t d = 0; d < it->second.size(); ++d) {
                            const std::string& key = it->second[d];
                            const auto at = pw[j] < 0x80 ? key.find(static_cast<char>(pw[j])) : std::string::npos;
                            if (key == "-" || at == std::string::npos) continue;
                            found = true;
                            shifted += at == 1;
                            // turns counts changes of direction, and the first step counts as one.
                            if (lastDirection != static_cast<int>(d)) ++turns, lastDirection = static_cast<int>(d);
                            break;
                        }
                }
                if (found) continue;
                if (j - i > 2) {
                    const int length = static_cast<int>(j - i);
                    double g = 0;
                    // Sum, over walk lengths l up to this walk's length and turn counts t up to
                    // min(turns, l-1), of C(l-1, t-1) times the number of keys times the average
                    // degree to the power t.
                    for (int l = 2; l <= length; ++l)
                        for (int t = 1; t <= std::min(turns, l - 1); ++t)
                            g += choose(l - 1, t - 1) * k.startingPositions * std::pow(k.averageDegree, t);
                    const int unshifted = length - shifted;
                    // A walk typed entirely with Shift doubles; a mixed one multiplies by the sum
                    // of C(shifted+unshifted, s), as capitals do in uppercaseVariations.
                    if (shifted > 0 && unshifted == 0) g *= 2;
                    else if (shifted > 0) {
                        double v = 0;
                        for (int s = 1; s <= std::min(shifted, unshifted); ++s) v += choose(shifted + unshifted, s);
                        g *= v;
                    }
                    out.push_back({i, j - 1, g});
                }
                i = j;
                break;
            }
        }
    }
}

void sequenceMatches(const Chars& pw, std::vector<Match>& out) {
    const std::size_t n = pw.size();
    if (n < 2) return;
    auto add = [&](std::size_t i, std::size_t j, int delta) {
        // A two-character run counts only with a step of ±1; step 0 and steps larger than 5 in
        // size are rejected.
        if (!(j - i > 1 || std::abs(delta) == 1) || delta == 0 || std::abs(delta) > 5) return;
        const char16_t first = pw[i];
        double base;
        // The cost is base times run length, doubled when descending. Example "abcd": step 1,
        // starts at 'a', 4*4 = 16; "9753": step -2, starts at '9', 4*4*2 = 32.
        if (first == u'a' || first == u'A' || first == u'z' || first == u'Z' || first == u'0' || first == u'1' ||
            first == u'9')
            base = 4;
        else if (isDigit(first)) base = 10;
        else if (isLower(first)) base = 26;
        else base = 52;
        out.push_back({i, j, base * static_cast<double>(j - i + 1) * (delta > 0 ? 1 : 2)});
    };
    std::size_t i = 0;
    int lastDelta = 0;
    bool started = false;
    for (std::size_t k = 1; k < n; ++k) {
        const int delta = static_cast<int>(pw[k]) - static_cast<int>(pw[k - 1]);
        if (!started) lastDelta = delta, started = true;
        if (delta == lastDelta) continue;
        add(i, k - 1, lastDelta);
        // The next run starts at the last character of the previous one, so neighbouring runs
        // share a character.
        i = k - 1;
        lastDelta = delta;
    }
    add(i, n - 1, lastDelta);
}

// Example: a year 3 away from the reference year costs 20, and one 45 away costs 45.
double yearGuesses(int year) { return std::max(std::abs(year - referenceYear()), kMinYearSpace); }

void yearMatches(const Chars& pw, std::vector<Match>& out) {
    for (std::size_t i = 0; i + 4 <= pw.size(); ++i) {
        if (!std::all_of(pw.begin() + i, pw.begin() + i + 4, isDigit)) continue;
        const int year = (pw[i] - u'0') * 1000 + (pw[i + 1] - u'0') * 100 + (pw[i + 2] - u'0') * 10 + (pw[i + 3] - u'0');
        // Years are accepted from 1900 up to ten years after the reference year.
        if (year >= 1900 && year <= referenceYear() + 10) out.push_back({i, i + 3, yearGuesses(year)});
    }
}

// A day and month in either order.
bool dayMonth(int a, int b) { return (a >= 1 && a <= 31 && b >= 1 && b <= 12) || (b >= 1 && b <= 31 && a >= 1 && a <= 12); }

// The year of three numbers read as a date, or none.
std::optional<int> dateYear(int a, int b, int c) {
    // The middle number must be 1 to 31. The date fails for any three-digit value or value above
    // 2050, for two values above 31, for all three above 12, or for two values of zero or below.
    if (b > 31 || b <= 0) return std::nullopt;
    int over12 = 0, over31 = 0, under1 = 0;
    for (int x : {a, b, c}) {
        if ((x > 99 && x < 1000) || x > 2050) return std::nullopt;
        over31 += x > 31, over12 += x > 12, under1 += x <= 0;
    }
    if (over31 >= 2 || over12 == 3 || under1 >= 2) return std::nullopt;
    // A four-digit year is looked for at the end, then at the start. The first one found decides,
    // and the date fails when the other two are not a day and a month.
    for (auto [y, d, m] : {std::array{c, a, b}, std::array{a, b, c}})
        if (y >= 1000 && y <= 2050) return dayMonth(d, m) ? std::optional<int>(y) : std::nullopt;
    std::optional<int> best;
    for (auto [y, d, m] : {std::array{c, a, b}, std::array{a, b, c}})
        if (dayMonth(d, m)) {
            // Two-digit years above 50 read as 19xx and the rest as 20xx; of the two orders, the
            // year nearer the reference year wins.
            const int year = y > 50 ? 1900 + y : 2000 + y;
            if (!best || std::abs(year - referenceYear()) < std::abs(*best - referenceYear())) best = year;
        }
    return best;
}

int number(const Chars& s, std::size_t i, std::size_t n) {
    int v = 0;
    for (std::size_t k = i; k < i + n; ++k) v = v * 10 + (s[k] - u'0');
    return v;
}

void dateMatches(const Chars& pw, std::vector<Match>& out) {
    // For each digit-run length from 4 to 8, cut positions {k, l} that split the run into three
    // numbers; a {0,0} pair ends the list.
    static constexpr std::array<std::array<int, 2>, 4> kSplits[] = {
        {{{1, 2}, {2, 3}, {0, 0}, {0, 0}}}, {{{1, 3}, {2, 3}, {0, 0}, {0, 0}}}, {{{1, 2}, {2, 4}, {4, 5}, {0, 0}}},
        {{{1, 3}, {2, 3}, {4, 5}, {4, 6}}}, {{{2, 4}, {4, 6}, {0, 0}, {0, 0}}}};
    const std::size_t n = pw.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Digits alone: 4 to 8 of them.
        for (std::size_t len = 4; len <= 8 && i + len <= n; ++len) {
            if (!std::all_of(pw.begin() + i, pw.begin() + i + len, isDigit)) break;
            std::optional<int> best;
            for (const auto& split : kSplits[len - 4]) {
                const auto [k, l] = split;
                if (k == 0) break;
                const auto y = dateYear(number(pw, i, k), number(pw, i + k, l - k), number(pw, i + l, len - l));
                if (y && (!best || std::abs(*y - referenceYear()) < std::abs(*best - referenceYear()))) best = y;
            }
            // Example "251290": the split {2,4} gives 25, 12, 90; the order with 90 as the year is
            // a valid day and month, so the year is 1990 and the cost is yearGuesses(1990) * 365.
            if (best) out.push_back({i, i + len - 1, yearGuesses(*best) * 365});
        }
        // With separators: 1-4 digits, a separator, 1-2 digits, the same separator, 1-4 digits.
        for (std::size_t a = 1; a <= 4 && i + a < n; ++a) {
            if (!isDigit(pw[i + a - 1])) break;
            const char16_t sep = pw[i + a];
            if (!(sep == u' ' || sep == u'/' || sep == u'\\' || sep == u'_' || sep == u'.' || sep == u'-')) continue;
            for (std::size_t b = 1; b <= 2 && i + a + 1 + b < n; ++b) {
                if (!isDigit(pw[i + a + b])) break;
                if (pw[i + a + 1 + b] != sep) continue;
                for (std::size_t c = 1; c <= 4 && i + a + b + 2 + c <= n; ++c) {
                    if (!isDigit(pw[i + a + b + 1 + c])) break;
                    const auto y = dateYear(number(pw, i, a), number(pw, i + a + 1, b), number(pw, i + a + b + 2, c));
                    // A separated date costs 4 times an unseparated one with the same year.
                    if (y) out.push_back({i, i + a + b + 1 + c, yearGuesses(*y) * 365 * 4});
                }
            }
        }
    }
}

double guessesOf(const Chars& pw);

void repeatMatches(const Chars& pw, std::vector<Match>& out) {
    const std::size_t n = pw.size();
    for (std::size_t i = 0; i + 1 < n;) {
        std::size_t bestBase = 0, bestCount = 0;
        for (std::size_t base = 1; base <= (n - i) / 2; ++base) {
            std::size_t count = 1;
            while (i + (count + 1) * base <= n &&
                   pw.compare(i + count * base, base, pw, i, base) == 0)
                ++count;
            // The base covering the most characters wins; on a tie the shorter base, found first,
            // stays.
            if (count >= 2 && count * base > bestCount * bestBase) bestBase = base, bestCount = count;
        }
        if (bestCount == 0) {
            ++i;
            continue;
        }
        out.push_back({i, i + bestBase * bestCount - 1,
                       guessesOf(pw.substr(i, bestBase)) * static_cast<double>(bestCount)});
        i += bestBase * bestCount;
    }
}

// The fewest guesses that cover the password with a sequence of matches,
// each stretch between them guessed by brute force.
double guessesOf(const Chars& pw) {
    const std::size_t n = pw.size();
    // An empty password takes 1 guess.
    if (n == 0) return 1;
    Chars low(pw);
    std::transform(low.begin(), low.end(), low.begin(), lower);
    std::vector<Match> matches;
    dictionaryMatches(pw, low, matches);
    l33tMatches(pw, low, matches);
    pinyinMatches(pw, low, matches);
    spatialMatches(pw, matches);
    sequenceMatches(pw, matches);
    yearMatches(pw, matches);
    dateMatches(pw, matches);
    repeatMatches(pw, matches);

    auto floorOf = [n](const Match& m) {
        const std::size_t len = m.j - m.i + 1;
        if (len == n) return 1.0;
        return len == 1 ? kMinSubmatchSingle : kMinSubmatchMulti;
    };
    std::vector<std::vector<const Match*>> endingAt(n);
    for (Match& m : matches) {
        // Raising each match to its floor keeps short matches from covering the password too
        // cheaply.
        m.guesses = std::max(m.guesses, floorOf(m));
        // endingAt groups matches by their last character, so step k of the dynamic program finds
        // every match that ends there.
        endingAt[m.j].push_back(&m);
    }

    // best[k][l]: the fewest guesses covering characters 0..k with l matches;
    // product[k][l] their guesses multiplied; bruteTail[k][l] whether the last is brute force.
    const std::size_t L = n + 1;
    constexpr double kNone = HUGE_VAL;
    // Flattened n-by-L tables indexed k * L + l; kNone marks that 0..k has no cover with l pieces
    // yet.
    std::vector<double> best(n * L, kNone), product(n * L, kNone);
    std::vector<char> bruteTail(n * L, 0);
    std::vector<double> factorial(L + 1, 1);
    for (std::size_t l = 1; l <= L; ++l) factorial[l] = factorial[l - 1] * static_cast<double>(l);

    auto update = [&](std::size_t i, std::size_t k, double guesses, bool brute, std::size_t l) {
        double pi = guesses;
        if (l > 1) pi *= product[(i - 1) * L + (l - 1)];
        // A cover of l pieces costs l! times the product of their guesses, plus 10000^(l-1).
        // Example: two pieces of 100 and 50 guesses give 2*5000 + 10000 = 20000.
        const double g = factorial[l] * pi + std::pow(kMinGuessesBeforeGrowingSequence, static_cast<double>(l - 1));
        // A cover is kept only when no cover of 0..k with at most l pieces already costs as
        // little, so adding a piece must be strictly cheaper.
        for (std::size_t other = 1; other <= l; ++other)
            if (best[k * L + other] <= g) return;
        best[k * L + l] = g;
        product[k * L + l] = pi;
        bruteTail[k * L + l] = brute;
    };
    // Ten for each ASCII character, as the estimate has always taken them; a
    // hundred for any other, of which there are thousands.
    auto bruteGuesses = [&](std::size_t i, std::size_t k) {
        const std::size_t len = k - i + 1;
        double g = 1;
        for (std::size_t c = i; c <= k; ++c) g *= pw[c] < 0x80 ? 10 : 100;
        // Brute-force floors sit one above the match floors, so a match over the same span wins a
        // tie. Example: one ASCII character inside a longer password costs max(10, 11) = 11, and
        // "ab" costs 100.
        const double floor = len == n ? 1.0 : (len == 1 ? kMinSubmatchSingle : kMinSubmatchMulti) + 1;
        return std::max(g, floor);
    };
    for (std::size_t k = 0; k < n; ++k) {
        for (const Match* m : endingAt[k]) {
            if (m->i == 0) {
                // A match that starts at 0 begins a cover with one piece.
                update(0, k, m->guesses, false, 1);
                continue;
            }
            for (std::size_t l = 1; l < L; ++l)
                if (best[(m->i - 1) * L + l] != kNone) update(m->i, k, m->guesses, false, l + 1);
        }
        // The whole prefix 0..k as one brute-force piece is always tried, so every row ends with
        // some cover and the final minimum is finite.
        update(0, k, bruteGuesses(0, k), true, 1);
        for (std::size_t i = 1; i <= k; ++i)
            for (std::size_t l = 1; l < L; ++l)
                if (best[(i - 1) * L + l] != kNone && !bruteTail[(i - 1) * L + l])
                    update(i, k, bruteGuesses(i, k), true, l + 1);
    }
    double fewest = kNone;
    // The answer is the cheapest full cover over every piece count.
    for (std::size_t l = 1; l < L; ++l) fewest = std::min(fewest, best[(n - 1) * L + l]);
    return fewest;
}

}  // namespace

Estimate estimateStrength(std::string_view password) {
    Chars pw = text::utf16FromGb(password);
    // Truncation counts UTF-16 units of the converted text, not GB18030 bytes.
    if (pw.size() > kMaxLength) pw.resize(kMaxLength);
    Estimate e;
    e.guesses = guessesOf(pw);
    const double g = e.guesses;
    // Bands: below about a million guesses is Weak, below a hundred million Fair, below ten
    // billion Strong, and anything above is VeryStrong. Example: 1e6 guesses is Weak and 2e8 is
    // Strong.
    e.strength = g < 1e6 + 5 ? Strength::Weak : g < 1e8 + 5 ? Strength::Fair : g < 1e10 + 5 ? Strength::Strong
                                                                                          : Strength::VeryStrong;
    return e;
}

const std::string& strengthText(Strength s) {
    switch (s) {
    case Strength::Weak: return GB("弱");
    case Strength::Fair: return GB("一般");
    case Strength::Strong: return GB("强");
    // VeryStrong leaves the switch and reaches the final return, so every value gets a text.
    case Strength::VeryStrong: break;
    }
    return GB("很强");
}

}  // namespace vorda::checkup
