#pragma once
// The skin pack vorda.exe carries: how many skins, and the engine library's
// file and entry. The program, the skin catalog and the build (which names the
// engine library, its export and the skin files) all take them from here;
// skin/CMakeLists.txt reads the three lines below with a regular expression, so
// each stays on one line in this form. No includes: the skin generator, built
// with the host's compiler, takes this too.

namespace vorda::skinning {

inline constexpr int kSkinCount = 33;
inline constexpr char kSkinEngineFile[] = "SkinH_EL.dll";
inline constexpr char kSkinEngineEntry[] = "SkinH_AttachRes";

}  // namespace vorda::skinning
