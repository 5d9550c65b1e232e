#pragma once
// The skin setup of the real program: the engine library and skins come from
// the exe's resources, the library is loaded with LoadLibraryW.
#include <memory>

#include "skinning/skin_setup.h"

namespace vorda::skinhost {

// The pack read from this exe's RCDATA resources (empty views when missing).
std::unique_ptr<skinning::SkinPack> resourceSkinPack();
// The engine library through LoadLibraryW and GetProcAddress.
std::unique_ptr<skinning::SkinEngine> win32SkinEngine();

// The skin setup of the program, for its whole lifetime: the engine and skins
// of this exe. Made on the first call.
skinning::SkinSetup& win32SkinSetup(ui::Backend& backend);

}  // namespace vorda::skinhost
