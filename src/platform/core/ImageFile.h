// PNG pictures read from files: decoded once per run and kept, from any thread, so a scene's
// pictures can be decoded while its file is read off the frame and be ready when it is drawn.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied, rows from the top
    std::string error;               // why there is no picture ("" when there is one)
    bool ok() const { return error.empty(); }
};

/// The picture in the PNG at `path`, a content file inside the folder `root` (see
/// readContentFile), decoded the first time it is asked for (any thread; a second caller waits
/// for the first). A file that cannot be read gives an image with `error`.
std::shared_ptr<const DecodedImage> loadImageFile(const std::string& path, const std::string& root);

/// Reads a PNG inside `root` ("" for anywhere) as 8-bit RGBA rows (not premultiplied): "" or
/// why it failed.
std::string readPng(const std::string& path, const std::string& root, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace qb
