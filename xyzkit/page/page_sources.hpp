// The page's own files (page.html, page.css, page.js in this folder), as
// the build embedded them, with the SHA-256 digests of the style and the
// script that the page's Content-Security-Policy allows them by.
#ifndef XYZKIT_PAGE_SOURCES_HPP
#define XYZKIT_PAGE_SOURCES_HPP

#include <string_view>

namespace page_sources {

extern const std::string_view
    markup; // with {{policy}}, {{title}}, {{style}}, {{scene}}, {{script}}
extern const std::string_view style;
extern const std::string_view script;
extern const std::string_view style_sha256_hex;
extern const std::string_view script_sha256_hex;

} // namespace page_sources

#endif
