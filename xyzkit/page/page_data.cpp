/*
 * Turns arrays of 4-byte numbers into base64 text, and hexadecimal text back into bytes. Both
 * packers hand their values as raw words to byte_planes, then to deflated, then to base64_encode;
 * the integer packer may take differences first. The count kept beside the text is of numbers, not
 * bytes, and tells a reader where each plane starts.
 */
#include "page/page_data.hpp"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

// The little-endian bytes of the values, plane by plane.
static std::string byte_planes(const unsigned char *words, std::size_t count)
{
  // Byte p of number k lands at p * count + k: the words 0x04030201 and 0x08070605 become 01 05 02
  // 06 03 07 04 08.
  std::string planes(count * 4, '\0');
  for (std::size_t k = 0; k < count; k++) {
    std::uint32_t word;
    std::memcpy(&word, words + 4 * k, 4);
    for (int plane = 0; plane < 4; plane++)
      planes[plane * count + k] = static_cast<char>((word >> (8 * plane)) & 0xff);
  }
  return planes;
}

static std::string deflated(const std::string &bytes)
{
  uLongf room = compressBound(bytes.size());
  std::string out(room, '\0');
  int done = compress2(reinterpret_cast<Bytef *>(out.data()), &room,
                       reinterpret_cast<const Bytef *>(bytes.data()), bytes.size(), 6);
  // compress2 fails only on memory or a buffer smaller than its own bound.
  if (done != Z_OK)
    throw std::bad_alloc();
  // compress2 has replaced the capacity in room by the size written, so this cuts the unused tail.
  out.resize(room);
  return out;
}

packed_array pack_floats(const std::vector<float> &values)
{
  packed_array packed;
  packed.count = values.size();
  packed.base64 = base64_encode(
      deflated(byte_planes(reinterpret_cast<const unsigned char *>(values.data()), values.size())));
  return packed;
}

packed_array pack_ints(const std::vector<std::int32_t> &values, bool delta)
{
  packed_array packed;
  packed.count = values.size();
  packed.delta = delta;
  std::vector<std::uint32_t> words(values.size());
  std::uint32_t before = 0;
  for (std::size_t k = 0; k < values.size(); k++) {
    // Differences wrap as the page's Int32Array sums wrap back.
    std::uint32_t value = static_cast<std::uint32_t>(values[k]);
    // The first value is stored as itself, since before starts at 0: 5, 7, 6 become 5, 2,
    // 0xffffffff.
    words[k] = delta ? value - before : value;
    before = value;
  }
  packed.base64 = base64_encode(
      deflated(byte_planes(reinterpret_cast<const unsigned char *>(words.data()), words.size())));
  return packed;
}

std::string base64_encode(std::string_view bytes)
{
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t k = 0;
  for (; k + 3 <= bytes.size(); k += 3) {
    // Without the casts a byte from 0x80 up could be sign-extended, where char is signed, and
    // spoil its neighbours' bits.
    std::uint32_t group = static_cast<unsigned char>(bytes[k]) << 16
                          | static_cast<unsigned char>(bytes[k + 1]) << 8
                          | static_cast<unsigned char>(bytes[k + 2]);
    for (int shift = 18; shift >= 0; shift -= 6)
      text.push_back(digits[(group >> shift) & 63]);
  }
  std::size_t rest = bytes.size() - k;
  if (rest > 0) {
    // One or two bytes are left, and zero bits fill the group: the single byte 0x4D gives "TQ==".
    std::uint32_t group = static_cast<unsigned char>(bytes[k]) << 16;
    if (rest == 2)
      group |= static_cast<unsigned char>(bytes[k + 1]) << 8;
    text.push_back(digits[(group >> 18) & 63]);
    text.push_back(digits[(group >> 12) & 63]);
    text.push_back(rest == 2 ? digits[(group >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

static int hex_digit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string bytes_of_hex(std::string_view hex)
{
  std::string bytes;
  // Stops before a digit without a partner; "a0" gives 10 * 16 + 0 = 160.
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
    bytes.push_back(static_cast<char>(hex_digit(hex[k]) * 16 + hex_digit(hex[k + 1])));
  return bytes;
}
