// Password exports of browsers and password managers: the comma-separated
// reader, the known headers and their columns, the host taken for an empty name.
#include "libraries/csv_import.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/gb18030.h"

namespace vorda::libraries {

// Compares all five fields, so EXPECT_EQ can compare whole vectors of entries; it sits in the
// namespace of CsvEntry so that argument-dependent lookup finds it from inside gtest.
bool operator==(const CsvEntry& a, const CsvEntry& b) {
    return a.name == b.name && a.url == b.url && a.username == b.username && a.password == b.password &&
           a.note == b.note;
}

// gtest finds PrintTo by argument-dependent lookup, so a failing entry prints as a brace list of
// its five fields, each quoted and escaped by PrintToString.
void PrintTo(const CsvEntry& e, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(e.name) << ", " << ::testing::PrintToString(e.url) << ", "
        << ::testing::PrintToString(e.username) << ", " << ::testing::PrintToString(e.password) << ", "
        << ::testing::PrintToString(e.note) << "}";
}

namespace {

using Records = std::vector<std::vector<std::string>>;

// One reader case: a label for the trace, the raw text, and the records expected from it.
struct RecordsCase {
    const char* label;
    std::string text;
    Records records;
};

TEST(CsvRecords, ReadsQuotingAndLineEnds) {
    // A lone CR is field text: in "a\rb,c\r\r\nd" only the CR directly before LF ends the record,
    // so the second field keeps its first CR as "c\r". A line holding only a comma is no empty
    // line and gives two empty fields. An unquoted field keeps any quote inside it as text.
    const RecordsCase cases[] = {
        {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"both line ends", "a\r\nb\nc", {{"a"}, {"b"}, {"c"}}},
        {"no final line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"empty fields", ",a,,\n,", {{"", "a", "", ""}, {"", ""}}},
        {"spaces are kept", " a , b \n", {{" a ", " b "}}},
        {"quoted", "\"a\",\"b c\"\n", {{"a", "b c"}}},
        {"quoted empty", "\"\",x,\"\"", {{"", "x", ""}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"", {{"say \"hi\"", "\""}}},
        {"comma inside quotes", "\"a,b\",c", {{"a,b", "c"}}},
        {"LF inside quotes", "\"a\nb\",c\nd", {{"a\nb", "c"}, {"d"}}},
        {"CR LF inside quotes stays", "\"a\r\nb\"\r\nc", {{"a\r\nb"}, {"c"}}},
        {"empty lines are no records", "\n\r\na\n\n\r\nb\r\n\r\n\n", {{"a"}, {"b"}}},
        {"only empty lines", "\r\n\n\r\n", {}},
        {"empty text", "", {}},
        {"a CR before anything but LF is text", "a\rb,c\r\r\nd", {{"a\rb", "c\r"}, {"d"}}},
        {"unterminated quote takes the rest", "a,\"b,c\nd\"\"e", {{"a", "b,c\nd\"e"}}},
        {"quote at the very end", "a,\"", {{"a", ""}}},
        {"text after a closing quote", "\"a\"b,c", {{"ab", "c"}}},
        {"quote inside an unquoted field", "a\"b,c\"", {{"a\"b", "c\""}}},
        {"records of different lengths", "a,b,c\nd\ne,f,g,h", {{"a", "b", "c"}, {"d"}, {"e", "f", "g", "h"}}},
        {"Chinese text",
         GB("名称,\"备注，\"\"引号\"\"\"\n数据"),
         {{GB("名称"), GB("备注，\"引号\"")}, {GB("数据")}}},
    };
    for (const auto& c : cases) {
        // Names the failing case in gtest's output, since the table shares one EXPECT.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parseCsvRecords(c.text), c.records);
    }
}

// Quotes every field, as the exports do for awkward ones.
std::string quoted(const Records& records, const char* lineEnd) {
    std::string out;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i) out += ',';
            out += '"';
            // Each quote is doubled inside the wrapping quotes, e.g. the field say "hi" is written
            // as "say ""hi""".
            for (char c : record[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        // Every record ends with lineEnd, the last one included. A record of one empty field
        // becomes a line of two quotes, so it is never read as an empty line.
        out += lineEnd;
    }
    return out;
}

// Whether got could be the start of want: fields before its last equal, the
// last one cut short at most.
bool startsRecord(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    // An empty got never counts, and got may not have more fields than want.
    if (got.empty() || got.size() > want.size()) return false;
    for (std::size_t i = 0; i + 1 < got.size(); ++i)
        if (got[i] != want[i]) return false;
    // Only the last field may be shorter: got {"a","b"} against want {"a","bc","d"} passes,
    // because "a" matches and "bc" starts with "b". A cut right after a comma leaves an empty last
    // field, which every field starts with.
    return want[got.size() - 1].starts_with(got.back());
}

TEST(CsvRecords, QuotedRecordsReadBackWholeAndCutAnywhere) {
    // The fixed seed gives the same 40 records on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    // The pieces mix separators, quotes, each kind of line end and multibyte text, so quoting has
    // to protect every one of them.
    const std::string pieces[] = {"a", "Z", " ", ",", "\"", "\r", "\n", "\r\n", GB("中"), GB("🔑")};
    Records records(40);
    for (auto& record : records) {
        // Each record has 1 to 5 fields, and each field has 0 to 5 pieces, so empty fields occur
        // too.
        record.resize(1 + rng() % 5);
        for (std::string& field : record)
            for (unsigned n = rng() % 6; n > 0; --n) field += pieces[rng() % std::size(pieces)];
    }
    EXPECT_EQ(parseCsvRecords(quoted(records, "\r\n")), records);

    // A text cut short keeps every record before the cut.
    const std::string text = quoted(records, "\n");
    // ASSERT rather than EXPECT, because the cut checks below compare against records and mean
    // nothing if the whole text reads otherwise.
    ASSERT_EQ(parseCsvRecords(text), records);
    // The cut runs from 0, empty text and no records, to the full length, and includes every point
    // inside a quoted field or between a doubled quote.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const Records got = parseCsvRecords(std::string_view(text).substr(0, cut));
        bool ok = got.size() <= records.size();
        for (std::size_t r = 0; ok && r < got.size(); ++r)
            ok = r + 1 < got.size() ? got[r] == records[r] : startsRecord(got[r], records[r]);
        EXPECT_TRUE(ok) << "cut at " << cut;
    }
}

// One export case: the format name expected, the entries in file order, and the count of rows left
// out.
struct FormatCase {
    const char* label;
    std::string text;
    const char* format;
    std::vector<CsvEntry> entries;
    int skipped;
};

TEST(CsvImport, ReadsEachKnownExport) {
    // Headers match case-insensitively, quoted or not, and with the spaces around them trimmed;
    // columns are found by name, so Chrome's note still counts after a passkey column. An empty
    // name takes the host of the url, and stays empty when the url is empty too. Empty lines are
    // no rows. In Bitwarden, rows that are not of type login, the short "Archive,0" row among
    // them, make up the 4 skipped, and " Login " still counts as login. KeePass 2's all-empty row
    // yields no entry and is not counted as skipped.
    const FormatCase cases[] = {
        {"Chrome",
         "name,url,username,password,note\r\n"
         "Mail,https://mail.example.com/,alice,\"pa,ss\"\"w\",\"line1\r\nline2\"\r\n"
         ",https://user@accounts.example.com:8443/x?y,bob,pw2,\r\n"
         "\r\n" +
             GB("银行") + ",bank.example.cn/login," + GB("用户") + ",p3\r\n" + ",,carol,pw4,n\r\n",
         "Chrome",
         {{"Mail", "https://mail.example.com/", "alice", "pa,ss\"w", "line1\r\nline2"},
          {"accounts.example.com", "https://user@accounts.example.com:8443/x?y", "bob", "pw2", ""},
          {GB("银行"), "bank.example.cn/login", GB("用户"), "p3", ""},
          {"", "", "carol", "pw4", "n"}},
         0},
        {"Chrome without notes, header in other case and quoted",
         "\"Name\", URL ,\"USERNAME\",Password\n"
         "Shop,https://shop.example.com,u,p\n",
         "Chrome",
         {{"Shop", "https://shop.example.com", "u", "p", ""}},
         0},
        {"Chrome with its note after a newer column",
         "name,url,username,password,passkey,note\n"
         "A,https://a.example,u,p,k,the note\n",
         "Chrome",
         {{"A", "https://a.example", "u", "p", "the note"}},
         0},
        {"Firefox",
         "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\","
         "\"timeLastUsed\",\"timePasswordChanged\"\n"
         "\"https://www.example.com\",\"ann\",\"p\"\"q\",,"
         "\"https://www.example.com\",\"{1}\",\"1\",\"2\",\"3\"\n"
         "\"http://192.168.1.1:8080\",\"admin\",\"a,b\nc\",\"realm\",,\"{2}\",\"1\",\"2\",\"3\"\n",
         "Firefox",
         {{"www.example.com", "https://www.example.com", "ann", "p\"q", ""},
          {"192.168.1.1", "http://192.168.1.1:8080", "admin", "a,b\nc", ""}},
         0},
        {"Bitwarden",
         "folder,favorite,type,name,notes,fields,reprompt,"
         "login_uri,login_username,login_password,login_totp\n"
         "Work,1,login,Git,\"multi\nline\",,0,https://git.example.com,dev,\"x,y\",\n"
         "Archive,0\n"
         ",,card,Visa,,,,,,,\n"
         ",,note,Secret,\"text, more\",,,,,,\n"
         ",, Login ,,,,0,\"https://a.example.com,https://b.example.com\",u,p,\n"
         ",,identity,Me,,,,,,,\n",
         "Bitwarden",
         {{"Git", "https://git.example.com", "dev", "x,y", "multi\nline"},
          {"a.example.com", "https://a.example.com,https://b.example.com", "u", "p", ""}},
         4},
        {"KeePassXC with more columns",
         "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\","
         "\"TOTP\",\"Icon\",\"Last Modified\"\n"
         "\"Root\",\"Forum\",\"me\",\"p\"\"w\",\"https://forum.example.org\","
         "\"a, b\nc\",\"\",\"0\",\"2024\"\n"
         "\"Root/Web\",\"\",\"x\",\"y\",\"https://shop.example.org/cart\"\n",
         "KeePassXC",
         {{"Forum", "https://forum.example.org", "me", "p\"w", "a, b\nc"},
          {"shop.example.org", "https://shop.example.org/cart", "x", "y", ""}},
         0},
        {"KeePass 2",
         "\"Account\",\"Login Name\",\"Password\",\"Web Site\",\"Comments\"\r\n"
         "\"" +
             GB("邮箱") + "\",\"me@example.com\",\"pw\",\"https://mail.example.com\",\"" + GB("备注，二") +
             "\"\r\n"
             "\"\",\"u\",\"p\",\"ftp://files.example.net:21/pub\",\"\"\r\n"
             ",,,,\r\n",
         "KeePass 2",
         {{GB("邮箱"), "https://mail.example.com", "me@example.com", "pw", GB("备注，二")},
          {"files.example.net", "ftp://files.example.net:21/pub", "u", "p", ""}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // ASSERT first: the field checks below dereference the optional.
        const std::optional<CsvImport> got = parseKnownCsv(c.text);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->format, c.format);
        EXPECT_EQ(got->entries, c.entries);
        EXPECT_EQ(got->skipped, c.skipped);
    }
}

// A nullopt format means the text must not be known as any export.
struct HeaderCase {
    std::string text;
    std::optional<std::string> format;
};

TEST(CsvImport, KnowsAnExportByItsFirstLineOnly) {
    const std::string firefox =
        "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,timePasswordChanged";
    const std::string bitwarden =
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp";
    // Only the first non-empty line decides. Chrome needs name, url, username and password in that
    // order; Firefox and KeePassXC accept extra trailing columns. A header missing its last
    // column, a header after some other first line, and tab-separated text are all unknown.
    const HeaderCase cases[] = {
        {"name,url,username,password", "Chrome"},
        {"\r\nname,url,username,password,note\r\n\r\n", "Chrome"},
        {firefox + "\n", "Firefox"},
        {firefox + ",newColumn\n", "Firefox"},
        {bitwarden, "Bitwarden"},
        {"GROUP,title,UserName,password,url,notes\n", "KeePassXC"},
        {"Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created\n", "KeePassXC"},
        {"\"Account\",\"Login Name\",\"Password\",\"Web Site\",\"Comments\"\r\n", "KeePass 2"},
        {"", std::nullopt},
        {"\r\n\n", std::nullopt},
        {"a,b,c\n", std::nullopt},
        {"name,url,username\n", std::nullopt},
        {"url,name,username,password\n", std::nullopt},
        {"name,url,user name,password\n", std::nullopt},
        {"name,url,username,password2\n", std::nullopt},
        {firefox.substr(0, firefox.rfind(',')), std::nullopt},
        {"Account,Login Name,Password,Web Site\n", std::nullopt},
        {"x,y\nname,url,username,password\n", std::nullopt},
        {"name\turl\tusername\tpassword\t\r\n", std::nullopt},
        // The library's own text file.
        {GB("网站\thttps://example.com\t用户\t密码\t \t\r\n"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const std::optional<CsvImport> got = parseKnownCsv(c.text);
        ASSERT_EQ(got.has_value(), c.format.has_value());
        if (!got) continue;
        EXPECT_EQ(got->format, *c.format);
        // A known header alone gives an import with no entries and nothing skipped.
        EXPECT_TRUE(got->entries.empty());
        EXPECT_EQ(got->skipped, 0);
    }
}

TEST(CsvImport, HostOfAnAddress) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://user@accounts.example.com:8443/x?y", "accounts.example.com"},
        {"https://www.example.com", "www.example.com"},
        {"example.com/login", "example.com"},
        {"example.com:8080", "example.com"},
        {"", ""},
        {"http://example.com?q=a/b", "example.com"},
        {"http://example.com#top/x", "example.com"},
        {"HTTPS://Upper.Example.COM/", "Upper.Example.COM"},
        {"  https://padded.example/  ", "padded.example"},
        {"https://a:b@c@last.example/", "last.example"},
        {"example.com/path@other.example", "example.com"},
        {"example.com/next?to=https://other.example", "example.com"},
        {"android://AbC12==@com.example.app/", "com.example.app"},
        {"https://[2001:db8::1]:8443/x", "[2001:db8::1]"},
        {"https://a.example.com,https://b.example.com", "a.example.com"},
        {GB("https://例子.中国/路径"), GB("例子.中国")},
    };
    // Streams the url into the failure message, since the loop has no trace of its own.
    for (const auto& [url, host] : cases) EXPECT_EQ(hostOf(url), host) << url;
}

}  // namespace
}  // namespace vorda::libraries
