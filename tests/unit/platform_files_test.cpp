// The real file system reads a file straight into the caller's buffer; what
// the buffer held before must never show through. A file's last write time
// reads back as it was set, through a rename and a second name.
#include <gtest/gtest.h>

#include <string>

#include "platform/filesystem.h"
#include "support/run_directory.h"

namespace {

using namespace vorda;

TEST(PlatformFilesTest, AReadGivesTheFileWhateverTheBufferHeldBefore) {
    vorda::testing::TempRunDirectory dir;
    const std::string path = dir.file("read.bin");
    std::string file(70000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i % 23);
    ASSERT_TRUE(platform::fileSystem().writeAll(path, file));

    struct Case {
        const char* what;
        std::string before;
    };
    const Case cases[] = {
        {"empty", {}},
        {"shorter, with room to spare", [] { std::string s(10, 'x'); s.reserve(200000); return s; }()},
        {"shorter, without room", std::string(1000, 'x')},
        {"as long", std::string(70000, 'x')},
        {"longer", std::string(300000, 'x')},
    };
    for (const Case& c : cases) {
        std::string buffer = c.before;
        ASSERT_TRUE(platform::fileSystem().readAll(path, buffer)) << c.what;
        EXPECT_TRUE(buffer == file) << c.what << ": " << buffer.size() << " bytes";
    }

    std::string buffer = "left over";
    EXPECT_FALSE(platform::fileSystem().readAll(dir.file("missing.bin"), buffer));
    EXPECT_TRUE(buffer.empty());
}

// A backup tells when its content was saved by this time: a copy is given
// the time of its file, and the rename that puts it in place keeps it.
TEST(PlatformFilesTest, ALastWriteTimeReadsBackAsSetThroughARenameAndALink) {
    vorda::testing::TempRunDirectory dir;
    platform::FileSystem& fs = platform::fileSystem();
    const std::string written = dir.file("written.bin"), renamed = dir.file("renamed.bin"), link = dir.file("link.bin");
    ASSERT_TRUE(fs.writeAll(written, "bytes"));
    EXPECT_TRUE(fs.lastWriteTime(written)) << "a write gives the file a time";
    const platform::LocalTime saved{2026, 3, 14, 15, 9, 26, 535};
    ASSERT_TRUE(fs.setLastWriteTime(written, saved));
    EXPECT_EQ(fs.lastWriteTime(written), saved);
    ASSERT_EQ(fs.replace(written, renamed), platform::ReplaceResult::Done);
    EXPECT_EQ(fs.lastWriteTime(renamed), saved);
    if (fs.hardLink(renamed, link)) EXPECT_EQ(fs.lastWriteTime(link), saved);
    EXPECT_FALSE(fs.lastWriteTime(written));
    EXPECT_FALSE(fs.setLastWriteTime(written, saved));
}

}  // namespace
