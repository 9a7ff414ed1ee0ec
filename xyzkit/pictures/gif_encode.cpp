/*
 * Turns RGB or RGBA frames into palette indices and feeds them to giflib, which writes through
 * append_bytes into a vector of the animation. index_colours first tries an exact palette and
 * falls back to a fixed one. The calls go in the order start, add_frame for each picture, finish;
 * start must succeed before the others, and after finish the giflib handle is gone.
 */
#include "pictures/gif_encode.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

// A pixel's colour as 0xRRGGBB, or see_through for a pixel of a frame
// with alpha whose alpha is below half.
constexpr std::uint32_t see_through = 0x1000000;

static std::uint32_t pixel_key(const rgb_image &frame, std::size_t p)
{
  const unsigned char *c = &frame.rgb[p * frame.channels];
  // see_through lies one above the largest colour, 0xFFFFFF, so it equals no real colour and sorts
  // last.
  if (frame.channels == 4 && c[3] < 128)
    return see_through;
  return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
}

static std::size_t pixel_count(const rgb_image &frame)
{
  return static_cast<std::size_t>(frame.width) * frame.height;
}

// Each distinct colour of the frame with its palette slot, the slots in
// increasing order of colour (the transparent one last); empty when there
// are more than 256.
static std::unordered_map<std::uint32_t, GifPixelType> colour_slots(const rgb_image &frame)
{
  std::unordered_map<std::uint32_t, GifPixelType> slot;
  // No key has this value, so the first pixel is always looked up. Runs of one colour then skip
  // the map.
  std::uint32_t previous = see_through + 1;
  for (std::size_t p = 0; p < pixel_count(frame); p++) {
    std::uint32_t key = pixel_key(frame, p);
    if (key == previous)
      continue;
    previous = key;
    slot.emplace(key, 0);
    // The transparent entry counts towards the 256, as it needs a slot too.
    if (slot.size() > 256)
      return {};
  }
  std::vector<std::uint32_t> colours;
  for (const auto &entry : slot)
    colours.push_back(entry.first);
  // The map's own order is unspecified; sorting makes the slots depend on the colours alone.
  std::sort(colours.begin(), colours.end());
  for (std::size_t k = 0; k < colours.size(); k++)
    slot[colours[k]] = static_cast<GifPixelType>(k);
  return slot;
}

static indexed_frame exact_palette(const rgb_image &frame,
                                   const std::unordered_map<std::uint32_t, GifPixelType> &slot)
{
  indexed_frame out;
  out.palette.resize(slot.size());
  for (const auto &entry : slot) {
    bool clear = entry.first == see_through;
    // The transparent slot still needs some colour in the palette, and gets black.
    out.palette[entry.second] = clear ? 0 : entry.first;
    if (clear)
      out.transparent = entry.second;
  }
  out.index.resize(pixel_count(frame));
  std::uint32_t previous = see_through + 1;
  for (std::size_t p = 0; p < pixel_count(frame); p++) {
    std::uint32_t key = pixel_key(frame, p);
    if (key == previous) {
      // p is at least 1 here, because previous matches no key at the first pixel.
      out.index[p] = out.index[p - 1];
      continue;
    }
    previous = key;
    out.index[p] = slot.at(key);
  }
  return out;
}

// More than 256 colours: a fixed palette of 3-3-2 bits, each pixel taking
// the entry of its top bits.  No search and no dithering, so the same frame
// always gives the same file.
static indexed_frame fixed_palette(const rgb_image &frame)
{
  indexed_frame out;
  for (std::uint32_t k = 0; k < 256; k++) {
    // Each field is stretched to the full range, so its largest value gives 255. Slot 240 has red
    // 7, green 4 and blue 0, which gives 255, 145, 0.
    std::uint32_t r = (k >> 5) * 255 / 7, g = (k >> 2 & 7) * 255 / 7, b = (k & 3) * 255 / 3;
    out.palette.push_back(r << 16 | g << 8 | b);
  }
  // Slot 0 is set aside for any frame with alpha, even one with no transparent pixel.
  if (frame.channels == 4)
    out.transparent = 0;
  out.index.resize(pixel_count(frame));
  for (std::size_t p = 0; p < pixel_count(frame); p++) {
    std::uint32_t key = pixel_key(frame, p);
    if (key == see_through) {
      out.index[p] = 0;
      continue;
    }
    // The top bits of each channel are moved into place: 0xFF8000 gives 0xE0 | 0x10 | 0, slot 240.
    auto slot =
        static_cast<GifPixelType>((key >> 16 & 0xe0) | (key >> 8 & 0xe0) >> 3 | (key & 0xff) >> 6);
    out.index[p] = slot == 0 && out.transparent == 0 ? 1 : slot;
  }
  return out;
}

indexed_frame index_colours(const rgb_image &frame)
{
  std::unordered_map<std::uint32_t, GifPixelType> slot = colour_slots(frame);
  // A frame without pixels also gives an empty map and takes the fixed palette.
  if (slot.empty())
    return fixed_palette(frame);
  return exact_palette(frame, slot);
}

// The write callback of giflib, which takes a returned count other than length as a failed write.
static int append_bytes(GifFileType *gif, const GifByteType *data, int length)
{
  auto *bytes = static_cast<std::vector<unsigned char> *>(gif->UserData);
  bytes->insert(bytes->end(), data, data + length);
  return length;
}

gif_animation::~gif_animation()
{
  // Reached with an open handle only if finish was not called. Closing may still write to bytes_,
  // which is alive until this body ends.
  if (gif_ != nullptr)
    EGifCloseFile(gif_, nullptr);
}

xyzio::status gif_animation::start(int width, int height, int delay)
{
  int error = 0;
  // giflib keeps the address of bytes_, so the object must stay where it is while the file is
  // open.
  gif_ = EGifOpen(&bytes_, append_bytes, &error);
  if (gif_ == nullptr)
    return xyzkit::refusal(std::string("cannot start the GIF file: ") + GifErrorString(error));
  delay_ = delay;
  // Set before the screen descriptor, since the version header is written along with it.
  EGifSetGifVersion(gif_, true);
  // The block's sub-type 1, then a repeat count in two bytes, low byte first, where 0 means
  // without end.
  static const unsigned char loop_for_ever[3] = { 1, 0, 0 };
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR
      || EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
      || EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR
      || EGifPutExtensionBlock(gif_, 3, loop_for_ever) == GIF_ERROR
      || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    return xyzkit::refusal(std::string("cannot start the GIF file: ")
                           + GifErrorString(gif_->Error));
  return std::nullopt;
}

// A colour map of the palette, padded with black to a power of two.
static ColorMapObject *colour_map(const std::vector<std::uint32_t> &palette)
{
  // GIF colour tables have a power of two entries, at least 2: one colour gives 2, five give 8.
  int size = 2;
  while (size < static_cast<int>(palette.size()))
    size *= 2;
  std::vector<GifColorType> colours(size, GifColorType{ 0, 0, 0 });
  for (std::size_t k = 0; k < palette.size(); k++)
    colours[k] = GifColorType{ static_cast<GifByteType>(palette[k] >> 16),
                               static_cast<GifByteType>(palette[k] >> 8 & 0xff),
                               static_cast<GifByteType>(palette[k] & 0xff) };
  return GifMakeMapObject(size, colours.data());
}

xyzio::status gif_animation::add_frame(const rgb_image &frame)
{
  indexed_frame indexed = index_colours(frame);
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay_;
  control.TransparentColor = indexed.transparent >= 0 ? indexed.transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  ColorMapObject *map = colour_map(indexed.palette);
  // The control extension applies to the image that follows it, so it goes first. The pixels go in
  // one call, as EGifPutLine counts pixels and not rows.
  bool written =
      map != nullptr && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR
      && EGifPutImageDesc(gif_, 0, 0, frame.width, frame.height, false, map) != GIF_ERROR
      && EGifPutLine(gif_, indexed.index.data(), frame.width * frame.height) != GIF_ERROR;
  // giflib made its own copy of the map for the image, so this one is freed whether or not the
  // writing worked.
  GifFreeMapObject(map);
  if (!written)
    return xyzkit::refusal(std::string("cannot add a GIF frame: ") + GifErrorString(gif_->Error));
  return std::nullopt;
}

xyzio::status gif_animation::finish(std::vector<unsigned char> &out)
{
  int error = 0;
  int closed = EGifCloseFile(gif_, &error);
  // Cleared even when closing failed, so that the destructor does not close the handle again. The
  // error comes through the local variable for the same reason: the handle can no longer be read.
  gif_ = nullptr;
  if (closed == GIF_ERROR)
    return xyzkit::refusal(std::string("cannot end the GIF file: ") + GifErrorString(error));
  out = std::move(bytes_);
  return std::nullopt;
}
