// The real file system reads a file straight into the caller's buffer; what
// the buffer held before must never show through.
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

}  // namespace
