// Built-in files served at the application's own origin, embedded at build
// time from dist/.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace veloria::definition {

// One embedded file as the build step stores it.
struct AssetEntry {
    std::string_view key;  // path relative to dist/, "/" separators, one leading "/"
    std::span<const std::uint8_t> data;
    bool brotli = false;   // data is Brotli-compressed
};

struct Asset {
    std::string key;                  // the entry chosen
    std::vector<std::uint8_t> bytes;  // decompressed
    std::string content_type;
};

class AssetTable {
public:
    // The files of dist/ as embedded in this build.
    static AssetTable built_in();

    explicit AssetTable(std::span<const AssetEntry> entries);

    // Finds the file for a request path (query and fragment already removed):
    // the path itself, then with ".html", then with "/index.html", then
    // "/index.html". An error when none is present or the data is corrupt.
    Result<Asset> get(std::string_view request_path) const;

    bool contains(std::string_view key) const;
    std::vector<std::string> keys() const;

    // Content-security-policy hashes: for all pages, and per page key. Both
    // empty, as no policy is configured.
    const std::vector<std::string>& global_csp_hashes() const { return global_csp_hashes_; }
    const std::map<std::string, std::vector<std::string>, std::less<>>& page_csp_hashes() const {
        return page_csp_hashes_;
    }

private:
    std::map<std::string_view, AssetEntry, std::less<>> entries_;
    std::vector<std::string> global_csp_hashes_;
    std::map<std::string, std::vector<std::string>, std::less<>> page_csp_hashes_;
};

// Steps 1-2 of the lookup: drop one trailing "/", percent-decode (invalid
// UTF-8 becomes U+FFFD), "" becomes "index.html", drop one leading "/".
std::string asset_path_from_request(std::string_view request_path);

// Content type by the key's extension; application/octet-stream otherwise.
std::string_view content_type_for(std::string_view key);

}  // namespace veloria::definition
