/*
 * Decodes PNG files to RGBA and keeps each result by path for the whole run, failures included.
 * loadImageFile holds the mutex only to find or create the cache entry, then decodes under that
 * entry's once flag, so different pictures can decode at the same time while callers for the same
 * one wait.
 */
#include "platform/core/ImageFile.h"

#include <map>
#include <mutex>

#include "platform/core/Files.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace qb {

std::string readPng(const std::string& path, const std::string& root, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    std::string bytes, error;
    if (!readContentFile(path, root, bytes, error)) return error;
    int channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB to RGBA, so the size computed below holds
    // whatever `channels` reports.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, 4);
    if (!px) return path + ": not a readable PNG (" + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
    rgba.assign(px, px + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(px);
    return "";
}

std::shared_ptr<const DecodedImage> loadImageFile(const std::string& path, const std::string& root) {
    struct Entry {
        std::once_flag once;
        std::shared_ptr<DecodedImage> image;
    };
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Entry>> cache;
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = cache[path];
        if (!slot) slot = std::make_shared<Entry>();
        entry = slot;
    }
    std::call_once(entry->once, [&] {
        auto img = std::make_shared<DecodedImage>();
        img->error = readPng(path, root, img->width, img->height, img->rgba);
        for (std::size_t i = 0; i + 3 < img->rgba.size(); i += 4) {
            const unsigned a = img->rgba[i + 3];
            // Adding 127 rounds to nearest: 201 at alpha 128 is 100.9 and becomes 101, where plain
            // division would give 100.
            for (std::size_t k = 0; k < 3; ++k) img->rgba[i + k] = static_cast<std::uint8_t>((img->rgba[i + k] * a + 127) / 255);
        }
        entry->image = std::move(img);
    });
    return entry->image;
}

}  // namespace qb
