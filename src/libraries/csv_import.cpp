#include "libraries/csv_import.h"

#include <array>
#include <cstring>
#include <deque>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorda::libraries {

namespace {

// The bytes that can end an unquoted field.
constexpr std::array<bool, 256> kStops = [] {
    std::array<bool, 256> stops{};
    stops[','] = stops['\n'] = stops['\r'] = true;
    return stops;
}();

// The first stop at or after p, or end.
const char* nextStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
        if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !kStops[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Reads one record at a time. A field is a view of the text where it stands
// there whole; one that had quotes doubled or text after its closing quote
// is put together in a string of the reader's. Either lasts until the next
// record is read.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The next record's fields; false when only empty lines were left.
    bool next(std::vector<std::string_view>& fields) {
        while (p_ < end_ && (*p_ == '\n' || (*p_ == '\r' && p_ + 1 < end_ && p_[1] == '\n')))
            p_ += *p_ == '\n' ? 1 : 2;
        if (p_ == end_) return false;
        std::size_t count = 0;
        bool ended = false;
        while (!ended) {
            if (count == fields.size()) fields.emplace_back();
            if (count == built_.size()) built_.emplace_back();
            ended = readField(built_[count], fields[count]);
            ++count;
        }
        fields.resize(count);
        return true;
    }

private:
    // A field's text from its pieces: the first as a view, more joined in built.
    class Pieces {
    public:
        explicit Pieces(std::string& built) : built_(built) {}
        void add(const char* from, const char* to) {
            if (from == to) return;
            if (count_ == 1) built_.assign(first_);
            if (count_ >= 1) built_.append(from, to);
            else first_ = std::string_view(from, static_cast<std::size_t>(to - from));
            ++count_;
        }
        std::string_view text() const { return count_ > 1 ? std::string_view(built_) : first_; }

    private:
        std::string& built_;
        std::string_view first_;
        int count_ = 0;
    };

    // Reads one field into out; true when it ended its record.
    bool readField(std::string& built, std::string_view& out) {
        Pieces pieces(built);
        if (p_ < end_ && *p_ == '"') {
            ++p_;
            for (;;) {
                const auto* quote =
                    static_cast<const char*>(std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_)));
                if (!quote) {
                    pieces.add(p_, end_);
                    p_ = end_;
                    out = pieces.text();
                    return true;
                }
                pieces.add(p_, quote);
                p_ = quote + 1;
                if (p_ == end_ || *p_ != '"') break;
                pieces.add(p_, p_ + 1);
                ++p_;
            }
            // Text between the closing quote and the separator is kept, as
            // lenient readers do with hand-edited files.
        }
        for (;;) {
            const char* stop = nextStop(p_, end_);
            if (stop == end_) {
                pieces.add(p_, end_);
                p_ = end_;
                out = pieces.text();
                return true;
            }
            const char c = *stop;
            if (c == ',' || c == '\n' || (stop + 1 < end_ && stop[1] == '\n')) {
                pieces.add(p_, stop);
                p_ = stop + (c == '\r' ? 2 : 1);
                out = pieces.text();
                return c != ',';
            }
            // A CR before anything but LF is text.
            pieces.add(p_, stop + 1);
            p_ = stop + 1;
        }
    }

    const char* p_;
    const char* end_;
    // One per field of a record; a deque, so that a new one moves none of those
    // that fields already point into.
    std::deque<std::string> built_;
};

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameWord(std::string_view cell, std::string_view word) {
    cell = trimSpaces(cell);
    if (cell.size() != word.size()) return false;
    for (std::size_t i = 0; i < cell.size(); ++i)
        if (asciiLower(cell[i]) != asciiLower(word[i])) return false;
    return true;
}

enum Target { kName, kUrl, kUsername, kPassword, kNote, kTargets };

struct Format {
    std::string_view name;
    std::vector<std::string_view> leading;        // the header starts with these
    std::array<std::string_view, kTargets> from;  // column of each entry field; empty: none
    std::string_view typeColumn;                  // when set, only "login" rows are entries
};

const std::vector<Format>& formats() {
    static const std::vector<Format> known = {
        {"Chrome",
         {"name", "url", "username", "password"},
         {{"name", "url", "username", "password", "note"}},
         {}},
        {"Firefox",
         {"url", "username", "password", "httpRealm", "formActionOrigin", "guid", "timeCreated",
          "timeLastUsed", "timePasswordChanged"},
         {{{}, "url", "username", "password", {}}},
         {}},
        {"Bitwarden",
         {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri", "login_username",
          "login_password", "login_totp"},
         {{"name", "login_uri", "login_username", "login_password", "notes"}},
         "type"},
        {"KeePassXC",
         {"Group", "Title", "Username", "Password", "URL", "Notes"},
         {{"Title", "URL", "Username", "Password", "Notes"}},
         {}},
        {"KeePass 2",
         {"Account", "Login Name", "Password", "Web Site", "Comments"},
         {{"Account", "Web Site", "Login Name", "Password", "Comments"}},
         {}},
    };
    return known;
}

bool startsWithColumns(const std::vector<std::string_view>& header, const std::vector<std::string_view>& leading) {
    if (header.size() < leading.size()) return false;
    for (std::size_t i = 0; i < leading.size(); ++i)
        if (!sameWord(header[i], leading[i])) return false;
    return true;
}

// Index of the first header cell named word, or -1 (also for no word).
int columnOf(const std::vector<std::string_view>& header, std::string_view word) {
    if (word.empty()) return -1;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (sameWord(header[i], word)) return static_cast<int>(i);
    return -1;
}

bool allEmpty(const std::vector<std::string_view>& fields) {
    for (std::string_view f : fields)
        if (!f.empty()) return false;
    return true;
}

}  // namespace

std::vector<std::vector<std::string>> parseCsvRecords(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    while (reader.next(fields)) records.emplace_back(fields.begin(), fields.end());
    return records;
}

std::optional<CsvFormat> readKnownCsv(std::string_view text, const std::function<bool(const CsvEntryView&)>& each) {
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    if (!reader.next(fields)) return std::nullopt;
    const Format* format = nullptr;
    for (const Format& f : formats())
        if (startsWithColumns(fields, f.leading)) {
            format = &f;
            break;
        }
    if (!format) return std::nullopt;

    std::array<int, kTargets> column{};
    for (int t = 0; t < kTargets; ++t) column[t] = columnOf(fields, format->from[t]);
    const int typeColumn = columnOf(fields, format->typeColumn);

    CsvFormat result;
    result.name = std::string(format->name);
    std::string host;
    while (reader.next(fields)) {
        if (allEmpty(fields)) continue;
        // Short records read their missing fields as empty.
        auto field = [&fields](int k) -> std::string_view {
            return k >= 0 && static_cast<std::size_t>(k) < fields.size() ? fields[static_cast<std::size_t>(k)]
                                                                         : std::string_view();
        };
        if (typeColumn >= 0 && !sameWord(field(typeColumn), "login")) {
            ++result.skipped;
            continue;
        }
        CsvEntryView e{field(column[kName]), field(column[kUrl]), field(column[kUsername]), field(column[kPassword]),
                       field(column[kNote])};
        if (e.name.empty()) {
            host = hostOf(e.url);
            e.name = host;
        }
        if (!each(e)) {
            result.stopped = true;
            break;
        }
        ++result.entries;
    }
    return result;
}

std::optional<CsvImport> parseKnownCsv(std::string_view text) {
    CsvImport result;
    const auto format = readKnownCsv(text, [&result](const CsvEntryView& e) {
        result.entries.push_back({std::string(e.name), std::string(e.url), std::string(e.username),
                                  std::string(e.password), std::string(e.note)});
        return true;
    });
    if (!format) return std::nullopt;
    result.format = format->name;
    result.skipped = format->skipped;
    return result;
}

std::string hostOf(std::string_view url) {
    url = trimSpaces(url);
    // A scheme is letters, digits, '+', '-', '.' before "://"; a "://" further
    // on (in a query, say) is not one.
    if (const std::size_t sep = url.find("://"); sep != std::string_view::npos && sep > 0) {
        bool scheme = true;
        for (std::size_t i = 0; i < sep && scheme; ++i) {
            const char c = url[i];
            scheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                     c == '-' || c == '.';
        }
        if (scheme) url.remove_prefix(sep + 3);
    }
    // A ',' ends it too: Bitwarden puts several addresses in one cell that way.
    url = url.substr(0, url.find_first_of("/?#,"));
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    if (url.starts_with('[')) {
        // An IPv6 address keeps its colons.
        const std::size_t close = url.find(']');
        return std::string(close == std::string_view::npos ? url : url.substr(0, close + 1));
    }
    return std::string(url.substr(0, url.find(':')));
}

}  // namespace vorda::libraries
