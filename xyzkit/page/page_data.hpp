// The page's arrays as text: numbers of 4 bytes each, their bytes split
// into four planes (all first bytes, then all second bytes, ...) so that
// deflate finds the likeness of neighbours, deflated in the zlib format
// the browser's DecompressionStream("deflate") unpacks, then in base64.
// Integers may first be replaced by their differences from the one
// before, which keeps the indices of a mesh small.
#ifndef XYZKIT_PAGE_DATA_HPP
#define XYZKIT_PAGE_DATA_HPP

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One array ready for the page.
struct packed_array {
  std::size_t count = 0; // numbers
  bool delta = false;    // integers stored as differences
  std::string base64;    // of the deflated planes
};

packed_array pack_floats(const std::vector<float> &values);
packed_array pack_ints(const std::vector<std::int32_t> &values, bool delta);

// Standard base64 with padding.
std::string base64_encode(std::string_view bytes);

// The bytes a hexadecimal text stands for ("a0ff" gives two); the text
// has an even number of hexadecimal digits.
std::string bytes_of_hex(std::string_view hex);

#endif
