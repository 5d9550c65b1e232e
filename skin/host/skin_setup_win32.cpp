/*
 * Supplies the Win32 parts of skin setup: a pack whose engine library and numbered skins are views
 * into this exe's RCDATA resources, and an engine that loads that library once and forwards each
 * attach to its exported entry. win32SkinSetup builds one pack, one engine and one SkinSetup on
 * its first call and returns that same setup afterwards.
 */
#include "skin/host/skin_setup_win32.h"

#include <windows.h>

#include "skin/host/skin_resources.h"
#include "text/gb18030.h"

namespace vorda::skinhost {
namespace {

// The view points into the exe's mapped resource memory, so it is never freed and stays valid
// while the exe is loaded.
std::string_view resource(int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    return {static_cast<const char*>(bytes), SizeofResource(nullptr, found)};
}

// Windows' wchar_t is 16 bits, so each UTF-16 unit copies across unchanged.
std::wstring wide(const std::string& gb) {
    const std::u16string utf16 = text::utf16FromGb(gb);
    return {utf16.begin(), utf16.end()};
}

class ResourceSkinPack : public skinning::SkinPack {
  public:
    std::string_view engineLibrary() const override { return resource(VORDA_SKIN_ENGINE_RESOURCE); }
    std::string_view skin(int number) const override {
        // Out-of-range numbers give an empty view without any lookup; skin 3 reads resource
        // VORDA_SKIN_RESOURCE_BASE + 3.
        if (number < 1 || number > skinning::kSkinCount) return {};
        return resource(VORDA_SKIN_RESOURCE_BASE + number);
    }
};

class Win32SkinEngine : public skinning::SkinEngine {
  public:
    bool load(const std::string& path) override {
        // Once the entry is found, later loads skip loading and return true; a library without the
        // entry leaves entry_ null, so the next call loads again.
        if (!entry_) {
            HMODULE library = LoadLibraryW(wide(path).c_str());
            // Not in the program's directory: wherever the system finds it.
            if (!library) library = LoadLibraryW(wide(skinning::kSkinEngineFile).c_str());
            if (!library) return false;
            entry_ = reinterpret_cast<Entry>(
                reinterpret_cast<void*>(GetProcAddress(library, skinning::kSkinEngineEntry)));
        }
        return entry_ != nullptr;
    }

    int attach(const void* skin, int size, const char* text, int a, int b, int c) override {
        return entry_ ? entry_(skin, size, text, a, b, c) : 0;
    }

  private:
    using Entry = int(WINAPI*)(const void*, int, const char*, int, int, int);
    Entry entry_ = nullptr;
};

}  // namespace

std::unique_ptr<skinning::SkinPack> resourceSkinPack() {
    return std::make_unique<ResourceSkinPack>();
}

std::unique_ptr<skinning::SkinEngine> win32SkinEngine() {
    return std::make_unique<Win32SkinEngine>();
}

skinning::SkinSetup& win32SkinSetup(ui::Backend& backend) {
    // Later calls ignore their backend argument; being built after pack and engine, setup is
    // destroyed before them.
    static const std::unique_ptr<skinning::SkinPack> pack = resourceSkinPack();
    static const std::unique_ptr<skinning::SkinEngine> engine = win32SkinEngine();
    static skinning::SkinSetup setup(*pack, *engine, backend);
    return setup;
}

}  // namespace vorda::skinhost
