// web_icons.cpp — the web app's icons, made from the program's own icon at build time:
// 192 and 512 pixels for any use, and a maskable 512: the picture in its middle four
// fifths, on the page's background colour, so that a launcher's mask (a circle at its
// smallest, four fifths across) cuts into the border and the picture's corners of sky
// and sea, never into the island.
//   web_icons ICON.png OUTPUT_DIR
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr unsigned char kBackground[3] = {0x10, 0x12, 0x18};   // the page's background

struct Picture {
    int                        side = 0;
    std::vector<unsigned char> rgb;
};

bool Scale(const Picture& from, int side, Picture* to) {
    to->side = side;
    to->rgb.assign(static_cast<size_t>(side) * side * 3, 0);
    return stbir_resize_uint8_srgb(from.rgb.data(), from.side, from.side, 0, to->rgb.data(), side, side, 0, 3,
                                   STBIR_ALPHA_CHANNEL_NONE, 0) == 1;
}

bool Write(const std::string& path, const Picture& picture) {
    if (stbi_write_png(path.c_str(), picture.side, picture.side, 3, picture.rgb.data(), picture.side * 3)) return true;
    std::fprintf(stderr, "web_icons: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_icons ICON.png OUTPUT_DIR\n");
        return 2;
    }
    int            width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &width, &height, &channels, 3);
    if (!pixels || width != height) {
        std::fprintf(stderr, "web_icons: %s: %s\n", argv[1], pixels ? "not square" : stbi_failure_reason());
        stbi_image_free(pixels);
        return 1;
    }
    const Picture icon{width, std::vector<unsigned char>(pixels, pixels + static_cast<size_t>(width) * height * 3)};
    stbi_image_free(pixels);

    const std::string out = argv[2];
    Picture           small, large, inner;
    constexpr int     kMaskable = 512, kInner = kMaskable * 4 / 5;
    if (!Scale(icon, 192, &small) || !Scale(icon, 512, &large) || !Scale(icon, kInner, &inner)) return 1;
    Picture maskable{kMaskable, {}};
    for (int i = 0; i < kMaskable * kMaskable; ++i) maskable.rgb.insert(maskable.rgb.end(), kBackground, kBackground + 3);
    const int margin = (kMaskable - kInner) / 2;
    for (int y = 0; y < kInner; ++y)
        std::copy_n(&inner.rgb[static_cast<size_t>(y) * kInner * 3], kInner * 3,
                    &maskable.rgb[(static_cast<size_t>(y + margin) * kMaskable + margin) * 3]);
    return Write(out + "/icon-192.png", small) && Write(out + "/icon-512.png", large) &&
                   Write(out + "/icon-maskable-512.png", maskable)
               ? 0
               : 1;
}
