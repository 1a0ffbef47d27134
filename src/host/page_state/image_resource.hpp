// An image a page holds by resource id (plugin:image|*), also used as a menu
// item's icon.
#pragma once

#include <string_view>

#include "host/backend.hpp"
#include "host/page_state/resource_table.hpp"

namespace veloria::host {

class ImageResource final : public Resource {
public:
    static constexpr std::string_view kKind = "image";

    explicit ImageResource(RgbaImage image) : image_(std::move(image)) {}

    std::string_view kind() const override { return kKind; }
    std::size_t weight() const override { return image_.pixels.size(); }
    const RgbaImage& image() const { return image_; }

private:
    RgbaImage image_;
};

}  // namespace veloria::host
