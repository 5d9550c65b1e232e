#pragma once
// Password exports of browsers and password managers: comma-separated text
// (quotes, doubled quotes, commas and line breaks inside quotes), read from
// the program's text. GB18030 never uses '"', ',', CR or LF inside a
// multibyte character, so the text is read byte by byte.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorda::libraries {

struct CsvEntry {
    std::string name, url, username, password, note;  // program text, uncut
};

struct CsvImport {
    std::string format;  // "Chrome", "Firefox", "Bitwarden", "KeePassXC", "KeePass 2"
    std::vector<CsvEntry> entries;
    int skipped = 0;  // items that are not logins (Bitwarden cards, notes, ...)
};

// A known export read entry by entry, without keeping them: each entry's
// texts last until the next call. each returns false to stop.
struct CsvEntryView {
    std::string_view name, url, username, password, note;
};
struct CsvFormat {
    std::string name;  // as CsvImport::format
    int entries = 0;   // handed to each and taken
    int skipped = 0;
    bool stopped = false;  // each said stop
};
std::optional<CsvFormat> readKnownCsv(std::string_view text, const std::function<bool(const CsvEntryView&)>& each);

// The entries of a known export; nullopt when text's first line is not the
// header of one. The header's cells are compared without case and without
// surrounding spaces; its known columns come first, more may follow. A record
// with fewer fields than the header reads the missing ones as empty; an
// all-empty record is no entry. An empty name takes the url's host.
std::optional<CsvImport> parseKnownCsv(std::string_view text);

// Fields of one CSV text, record by record (exposed for tests and other
// callers). A record ends at LF or CR LF outside quotes; a CR before anything
// else is text. Empty lines are no records. An unterminated quote takes the
// rest of the text.
std::vector<std::vector<std::string>> parseCsvRecords(std::string_view text);

// The host of a web address: no scheme, no "user@", no path, query, fragment
// or port ("https://u@a.example.com:8443/x?y" gives "a.example.com"). An
// address without a scheme works too; an empty one gives "".
std::string hostOf(std::string_view url);

}  // namespace vorda::libraries
