/*
 * Produces three colour bytes a point, either by scaling heights to 0 to 1 and looking them up in
 * a nine-row table, or by converting the file's own channels. The functions share only that
 * constant table.
 */
#include "pictures/colour_maps.hpp"

#include "sets/point_colours.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Viridis at nine even steps from 0 to 1; between them, linear.
const unsigned char viridis_steps[9][3] = {
  { 0x44, 0x01, 0x54 }, { 0x47, 0x2c, 0x7a }, { 0x3b, 0x51, 0x8b },
  { 0x2c, 0x71, 0x8e }, { 0x21, 0x90, 0x8d }, { 0x27, 0xad, 0x81 },
  { 0x5c, 0xc8, 0x63 }, { 0xaa, 0xdc, 0x32 }, { 0xfd, 0xe7, 0x25 },
};

} // namespace

void viridis(double t, unsigned char rgb[3])
{
  // Written as a negated test so that not-a-number, which fails every comparison, also becomes 0.
  if (!(t > 0.0))
    t = 0.0;
  t = std::min(t, 1.0) * 8.0;
  // The cap at 7 keeps step + 1 inside the table: t = 1 gives step 7 and f = 1, exactly the last
  // row. t = 0.5 gives step 4 and f = 0.
  int step = std::min(static_cast<int>(t), 7);
  double f = t - step;
  for (int c = 0; c < 3; c++) {
    double a = viridis_steps[step][c];
    double b = viridis_steps[step + 1][c];
    rgb[c] = static_cast<unsigned char>(std::lround(a + (b - a) * f));
  }
}

std::vector<unsigned char> colours_by_height(const double xyz[], int point_num, int axis)
{
  // Starts from the first point, so there must be at least one.
  double low = xyz[axis];
  double high = xyz[axis];
  for (int k = 1; k < point_num; k++) {
    low = std::min(low, xyz[3 * static_cast<std::size_t>(k) + axis]);
    high = std::max(high, xyz[3 * static_cast<std::size_t>(k) + axis]);
  }
  const double range = high - low;
  std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(point_num));
  for (int k = 0; k < point_num; k++) {
    double value = xyz[3 * static_cast<std::size_t>(k) + axis];
    viridis(range > 0.0 ? (value - low) / range : 0.5, &rgb[3 * static_cast<std::size_t>(k)]);
  }
  return rgb;
}

std::vector<unsigned char> colours_of_file(const xyzio::point_colours &colours, int point_num)
{
  const int channels = colours.channels();
  std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(point_num));
  // Moves on by the file's channel count but reads three, which passes over alpha.
  for (int k = 0; k < point_num; k++)
    for (int c = 0; c < 3; c++)
      rgb[3 * static_cast<std::size_t>(k) + c] = static_cast<unsigned char>(xyzio::colour_byte(
          colours.kind, colours.values[static_cast<std::size_t>(k) * channels + c]));
  return rgb;
}
