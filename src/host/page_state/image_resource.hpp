// An image a page holds by resource id (plugin:image|*), also used as a menu
// item's icon.
#pragma once

#include <memory>
#include <string_view>

#include "host/backend.hpp"
#include "host/page_state/resource_table.hpp"
#include "host/rules/image_scale.hpp"

namespace veloria::host {

class ImageResource final : public Resource {
public:
    static constexpr std::string_view kKind = "image";

    explicit ImageResource(RgbaImage image) : image_(std::move(image)) {}

    std::string_view kind() const override { return kKind; }
    std::size_t weight() const override { return image_.pixels.size(); }
    const RgbaImage& image() const { return image_; }

    // The image fitted to `side` x `side`, made on first use and then shared
    // by every menu item that shows it; it outlives this resource.
    std::shared_ptr<const RgbaImage> fitted(std::uint32_t side) const {
        if (!fitted_ || fitted_side_ != side) {
            fitted_ = std::make_shared<const RgbaImage>(fit_image(image_, side));
            fitted_side_ = side;
        }
        return fitted_;
    }

private:
    RgbaImage image_;
    mutable std::shared_ptr<const RgbaImage> fitted_;
    mutable std::uint32_t fitted_side_ = 0;
};

}  // namespace veloria::host
