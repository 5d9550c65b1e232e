// Damaged, tampered, foreign and mismatched files: open refuses them, never
// crashes and never changes the file. The payload parser is also fed hostile
// plain payloads, as a file sealed with the (built-in) password could carry.
#include <gtest/gtest.h>

#include <cstring>

#include "storage/record_store.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "support/run_directory.h"
#include "support/store_contents.h"
#include "text/gb18030.h"

namespace vorda::storage {
namespace {

using testing::Rows;

// Each test writes altered bytes over a good two-field store sealed with "pw", then checks through
// expectRefused that open refuses them and leaves them untouched.
class DamagedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows hold an empty text and a non-ASCII text, so the good bytes cover both kinds of
        // cell.
        ASSERT_TRUE(testing::writeStore(path, fields, {{"one", GB("二")}, {"", "x"}}, "pw"));
        good = *dir.fs().get(path);
    }
    // Opens bytes as the store file with and without the password; both must
    // fail and leave the bytes as they were.
    void expectRefused(const std::string& bytes, const std::string& what) {
        dir.fs().put(path, bytes);
        // After both attempts, the byte check shows that no open rewrote the file, and the temp
        // check shows that none left a temp file behind.
        for (const auto& password : {std::optional<std::string>("pw"), std::optional<std::string>()}) {
            EXPECT_FALSE(RecordStore::open(path, password)) << what;
        }
        EXPECT_EQ(*dir.fs().get(path), bytes) << what;
        EXPECT_FALSE(dir.fs().exists(path + ".tmp")) << what;
    }

    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("d.edb");
    const std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    std::string good;
};

TEST_F(DamagedStoreTest, TheIntactFileOpens) {
    EXPECT_EQ(testing::readStore(path, fields, "pw"), (Rows{{"one", GB("二")}, {"", "x"}}));
}

TEST_F(DamagedStoreTest, EveryTruncationIsRefused) {
    // Lengths run from 0 to good.size() - 1, so every proper prefix is tried, the empty file
    // included; a file of N bytes gives N cases, each opened twice.
    for (std::size_t length = 0; length < good.size(); ++length)
        expectRefused(good.substr(0, length), "truncated to " + std::to_string(length));
}

TEST_F(DamagedStoreTest, AnAppendedByteIsRefused) {
    expectRefused(good + '\0', "one byte appended");
}

TEST_F(DamagedStoreTest, EveryFlippedByteIsRefused) {
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        // The masks flip the lowest bit, the highest bit and all eight bits, which makes three
        // cases for each byte position.
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string bytes = good;
            bytes[pos] = static_cast<char>(bytes[pos] ^ mask);
            expectRefused(bytes, "byte " + std::to_string(pos) + " ^ " + std::to_string(mask));
        }
    }
}

TEST_F(DamagedStoreTest, ForeignAndEmptyFilesAreRefused) {
    expectRefused("", "empty");
    expectRefused(std::string(200, '\0'), "zeros");
    expectRefused("name\tpassword\r\nmail\tsecret\r\n", "a text file");
    // These are the bytes of a real header followed by a tag of zeros, with no body between them.
    std::string header = good.substr(0, format::kHeaderSize);
    expectRefused(header + std::string(format::kTagSize, '\0'), "header and a zero tag");
    // A valid header of another file spliced onto this body.
    ASSERT_TRUE(testing::writeStore(dir.file("other.edb"), fields, {{"one", GB("二")}, {"", "x"}}, "pw"));
    // The other file has the same fields, rows and password but was written on its own, so its
    // header is valid but belongs to a different body.
    expectRefused(dir.fs().get(dir.file("other.edb"))->substr(0, format::kHeaderSize) +
                      good.substr(format::kHeaderSize),
                  "spliced header");
}

// Opening a missing file must not create it, and an empty path is refused as well.
TEST_F(DamagedStoreTest, MissingFileAndDirectoryAreRefused) {
    EXPECT_FALSE(RecordStore::open(dir.file("missing.edb")));
    EXPECT_FALSE(RecordStore::open(""));
    EXPECT_FALSE(dir.fs().exists(dir.file("missing.edb")));
}

// Why a file does not open, for each way it can fail; the file stays as it was.
class OpenFailureTest : public ::testing::Test {
public:
    // A nonzero sealedUnder seals the entries under testDataKey(sealedUnder) after writing; 0
    // leaves them unsealed.
    void write(const std::optional<std::string>& password = "pw", char sealedUnder = 0) {
        ASSERT_TRUE(testing::writeStore(path, fields, {{"head", ""}, {"entry", "x"}}, password));
        if (sealedUnder) {
            auto store = RecordStore::open(path, password);
            ASSERT_TRUE(store && store->sealEntries(testing::testDataKey(sealedUnder)) && store->close());
        }
    }
    void put(std::string bytes) { dir.fs().put(path, std::move(bytes)); }
    std::string bytes() { return dir.fs().get(path).value_or("<missing>"); }

    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("d.edb");
    const std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    // These hold the store or lock made by arrange, keeping it alive through tryOpen so the InUse
    // cases meet it.
    std::optional<RecordStore> openHere;
    std::unique_ptr<platform::FileLock> otherProcess;
};

// Each row is one case: arrange prepares the file, and then tryOpen runs with the row's password
// and key.
struct Refusal {
    const char* name;
    void (*arrange)(OpenFailureTest&);
    std::optional<std::string> password;
    char keySeed;                         // opened with testDataKey(keySeed); 0: no key
    std::optional<OpenFailure> expected;  // none: it opens
};

// Missing writes nothing. A read-only folder without the file gives ReadOnly, but with the file
// present it still opens. A sealed file opened without a key still opens.
const Refusal kRefusals[] = {
    {"Opens", [](OpenFailureTest& t) { t.write(); }, "pw", 0, std::nullopt},
    {"Missing", [](OpenFailureTest&) {}, "pw", 0, OpenFailure::Missing},
    {"OpenInThisProcess",
     [](OpenFailureTest& t) {
         t.write();
         t.openHere = RecordStore::open(t.path, "pw");
         ASSERT_TRUE(t.openHere);
     },
     "pw", 0, OpenFailure::InUse},
    {"LockedByAnotherProcess",
     [](OpenFailureTest& t) {
         t.write();
         t.otherProcess = t.dir.fs().tryLock(t.path + ".lock");
         ASSERT_TRUE(t.otherProcess);
     },
     "pw", 0, OpenFailure::InUse},
    {"MissingInAReadOnlyFolder", [](OpenFailureTest& t) { t.dir.fs().setReadOnlyFolder(t.dir.path()); }, "pw", 0,
     OpenFailure::ReadOnly},
    {"ThereInAReadOnlyFolder",
     [](OpenFailureTest& t) {
         t.write();
         t.dir.fs().setReadOnlyFolder(t.dir.path());
     },
     "pw", 0, std::nullopt},
    {"Truncated",
     [](OpenFailureTest& t) {
         t.write();
         t.put(t.bytes().substr(0, t.bytes().size() / 2));
     },
     "pw", 0, OpenFailure::Damaged},
    {"TamperedBody",
     [](OpenFailureTest& t) {
         t.write();
         std::string b = t.bytes();
         // The flipped byte lies three bytes before the last kTagSize bytes, inside the body, so
         // the header still reads and the damage must be caught by the check.
         b[b.size() - format::kTagSize - 3] ^= 0x20;
         t.put(b);
     },
     "pw", 0, OpenFailure::Damaged},
    {"NotAStore", [](OpenFailureTest& t) { t.put("not a store at all"); }, "pw", 0, OpenFailure::Damaged},
    {"WrongPassword", [](OpenFailureTest& t) { t.write(); }, "another", 0, OpenFailure::WrongKey},
    {"NoPasswordForAProtectedFile", [](OpenFailureTest& t) { t.write(); }, std::nullopt, 0, OpenFailure::WrongKey},
    {"PasswordForAnUnprotectedFile", [](OpenFailureTest& t) { t.write(std::nullopt); }, "pw", 0,
     OpenFailure::WrongKey},
    {"WrongDataKey", [](OpenFailureTest& t) { t.write("pw", 'a'); }, "pw", 'b', OpenFailure::WrongKey},
    {"SealedWithoutKeyShowsItsHeader", [](OpenFailureTest& t) { t.write("pw", 'a'); }, "pw", 0, std::nullopt},
    {"SealedWithItsKey", [](OpenFailureTest& t) { t.write("pw", 'a'); }, "pw", 'a', std::nullopt},
};

class OpenFailureCaseTest : public OpenFailureTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OpenFailureCaseTest, TellsWhyAndLeavesTheFileAsItWas) {
    const Refusal& c = GetParam();
    setLockWait(std::chrono::milliseconds(0));
    // An ASSERT inside arrange only returns from the lambda; this line stops the test when arrange
    // failed.
    ASSERT_NO_FATAL_FAILURE(c.arrange(*this));
    const std::string before = bytes();
    // A keySeed of 0 maps to the default DataKey(), so the open runs with no key.
    const DataKey key = c.keySeed ? testing::testDataKey(c.keySeed) : DataKey();
    OpenResult opened = RecordStore::tryOpen(path, c.password, key);
    EXPECT_EQ(opened.store.has_value(), !c.expected.has_value());
    if (c.expected) {
        // The enums are compared as ints so that a mismatch prints as numbers.
        EXPECT_EQ(static_cast<int>(opened.failure), static_cast<int>(*c.expected));
    }
    // The opened store is dropped before the bytes are compared, so a case that opens must also
    // leave the file as it was after closing.
    opened.store.reset();
    EXPECT_EQ(bytes(), before);
    // open says the same, without the reason.
    openHere.reset();
    otherProcess.reset();
    if (c.expected && *c.expected != OpenFailure::InUse) {
        EXPECT_FALSE(RecordStore::open(path, c.password, key));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFailureCaseTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile payloads straight into the parser.
class PayloadParserTest : public ::testing::Test {
protected:
    static std::string payloadOf(const format::StoreContent& content) {
        // payloadSize gives the exact length, and writePayload fills the buffer from its start.
        std::string out(format::payloadSize(content), '\0');
        format::writePayload(content, out.data());
        return out;
    }
    static bool parses(std::string bytes) {
        format::StoreContent parsed;
        return format::parsePayload(bytes.data(), bytes.size(), parsed);
    }
    // Two fields "a" (max 100), "b" (max 3); two records ("x","yz") and ("","").
    format::StoreContent sample() {
        format::StoreContent c;
        c.fields = {{"a", FieldKind::Text, 100}, {"b", FieldKind::Text, 3}};
        c.deleted = {0, 1};
        // Cells are stored row by row: record 0 is ("x","yz") and record 1 is ("",""). They point
        // into x and yz, so the fixture must outlive the content.
        c.cells = {{x, 1}, {yz, 2}, {}, {}};
        return c;
    }
    char x[1] = {'x'};
    char yz[2] = {'y', 'z'};
};

TEST_F(PayloadParserTest, RoundTrips) {
    std::string bytes = payloadOf(sample());
    format::StoreContent parsed;
    ASSERT_TRUE(format::parsePayload(bytes.data(), bytes.size(), parsed));
    ASSERT_EQ(parsed.fields.size(), 2u);
    EXPECT_EQ(parsed.fields[1].name, "b");
    EXPECT_EQ(parsed.fields[1].maxLength, 3);
    EXPECT_EQ(parsed.deleted, (std::vector<std::uint8_t>{0, 1}));
    ASSERT_EQ(parsed.cells.size(), 4u);
    EXPECT_EQ(parsed.cells[0].view(), "x");
    EXPECT_EQ(parsed.cells[1].view(), "yz");
    EXPECT_EQ(parsed.cells[3].view(), "");
}

TEST_F(PayloadParserTest, RefusesMalformedPayloads) {
    const std::string good = payloadOf(sample());
    // Offsets in the sample: field count 0; "a" at 2 (length, name, kind, max
    // length); "b" at 7; record count at 12; flags at 16; lengths at 18; texts
    // at 26.
    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
    };
    // Worked through: "a" takes 5 bytes from offset 2 (length 1, name 1, kind 1, max length 2), so
    // "b" starts at 7 and the record count at 12. The four count bytes put the flags at 16, two
    // flag bytes put the lengths at 18, and four two-byte lengths put the texts at 26. Multibyte
    // values are little-endian, so 0x0101 is 257 and 0x0401 is 1025. At 8, "b" becomes "A"; at 10,
    // "b" gets a max length of 1, shorter than "yz".
    const Case cases[] = {
        {"no fields", 0, std::string("\0\0", 2)},
        {"257 fields", 0, std::string("\x01\x01", 2)},
        {"field count beyond the data", 0, std::string("\x03\x00", 2)},
        {"empty name", 2, std::string("\x00", 1)},
        {"name longer than 16 bytes", 2, "\x11"},
        {"name with a leading digit", 3, "1"},
        {"duplicate name ignoring case", 8, "A"},
        {"unknown kind", 4, "\x02"},
        {"max length 0", 5, std::string("\x00\x00", 2)},
        {"max length 1025", 5, std::string("\x01\x04", 2)},
        {"huge record count", 12, "\xFF\xFF\xFF\xFF"},
        {"one record too many", 12, std::string("\x03\x00\x00\x00", 4)},
        {"unknown record flag", 16, "\x02"},
        {"text longer than its field", 10, std::string("\x01\x00", 2)},
        {"lengths beyond the texts", 18, std::string("\x02\x00", 2)},
        {"lengths short of the texts", 18, std::string("\x00\x00", 2)},
        {"zero byte in a text", 26, std::string("\0", 1)},
    };
    // The unaltered payload must parse, so each refusal below comes from its own change.
    ASSERT_TRUE(parses(good));
    for (const Case& c : cases) {
        std::string bytes = good;
        // This keeps every replacement inside the payload, so a case changes bytes in place and
        // never grows the string.
        ASSERT_LE(c.offset + c.bytes.size(), bytes.size()) << c.what;
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_FALSE(parses(bytes)) << c.what;
    }
    EXPECT_FALSE(parses(good + "!")) << "trailing byte";
    // Every proper prefix, the empty one included, must fail, just as an extra trailing byte does.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(parses(good.substr(0, length))) << "truncated to " << length;
}

}  // namespace
}  // namespace vorda::storage
