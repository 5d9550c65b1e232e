/*
 * Puts the skin engine library in the program's directory and attaches one of the pack's skins to
 * it; the library is written only when no file of its name exists, loaded once per SkinSetup, and
 * a failed load ends the program after a message.
 */
#include "skinning/skin_setup.h"

#include <vector>

#include "platform/filesystem.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"

namespace vorda::skinning {

std::string skinEnginePath() {
    return datafiles::runDirectory() + "\\" + kSkinEngineFile;
}

void SkinSetup::apply(int n) {
    const std::string path = skinEnginePath();
    platform::FileSystem& fs = platform::fileSystem();
    // A file of that name is the user's business, whatever it holds; a failed
    // write shows up as a failed load.
    if (!fs.exists(path)) {
        fs.writeAll(path, pack_.engineLibrary());
        fs.setAttributes(path, platform::kAttrHidden);
    }

    // For n outside 1..kSkinCount the copy stays empty and reaches attach as nullptr with size 0.
    std::vector<unsigned char> copy;
    if (n >= 1 && n <= kSkinCount) {
        const std::string_view skin = pack_.skin(n);
        copy.assign(skin.begin(), skin.end());
    }

    if (!loaded_) {
        if (!engine_.load(path)) {
            static const std::string message =
                text::gbFromUtf8(std::string("无法加载皮肤引擎 ") + kSkinEngineFile + " 或其入口 " +
                                 kSkinEngineEntry + "，程序将退出。");
            backend_.messageBox(message, "Vorda", ui::MessageKind::Warning);
            backend_.quit();
            // Returning here keeps attach from being called on a library that did not load.
            return;
        }
        loaded_ = true;
    }
    engine_.attach(copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()), "", 0, 0, 0);
}

}  // namespace vorda::skinning
