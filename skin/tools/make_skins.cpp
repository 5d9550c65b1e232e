// Writes the skins 1..kSkinCount as skinNN.she into the directory given.
#include <cstdio>
#include <fstream>
#include <string>

#include "catalog/skin_catalog.h"
#include "format/skin_writer.h"

// Exits with 2 on a wrong argument count, 1 at the first file that fails, leaving earlier files
// written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }
    using namespace vorda::skin;
    for (int n = 1; n <= kSkinCount; ++n) {
        char name[32];
        // The leading slash joins the name to the directory; skin 7 becomes "/skin07.she".
        std::snprintf(name, sizeof name, "/skin%02d.she", n);
        const std::string bytes = writeSkin(skinDesign(n), skinFileSize(n));
        std::ofstream out(argv[1] + std::string(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file that failed to open also fails here, since the write sets the stream's failbit.
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s%s\n", argv[1], name);
            return 1;
        }
    }
    return 0;
}
