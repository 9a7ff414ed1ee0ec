// The colours of a picture's points: the file's own as bytes (the path
// --color-by file takes, whichever reader gave them), and the colour text
// of the command line and the page.
#include "pictures/colour_maps.hpp"
#include "pictures/colour_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PointColours, FileColoursBecomeBytesWithAlphaDroppedAndRealsScaledAndClamped)
{
  // A function per row: GCC 12 at -O3 takes an array of these aggregates
  // for one that may be destroyed uninitialised.
  auto expect = [](xyzio::colour_kind kind, bool alpha, std::vector<double> values,
                   std::vector<unsigned char> bytes) {
    xyzio::point_colours colours;
    colours.kind = kind;
    colours.alpha = alpha;
    colours.values = std::move(values);
    EXPECT_EQ(colours_of_file(colours, 2), bytes);
  };
  expect(xyzio::colour_kind::bytes, false, { 0, 128, 255, 7, 8, 9 }, { 0, 128, 255, 7, 8, 9 });
  expect(xyzio::colour_kind::bytes, true, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 2, 3, 5, 6, 7 });
  expect(xyzio::colour_kind::reals, false, { 0.0, 0.5, 1.0, -0.2, 1.7, 0.1 },
         { 0, 128, 255, 0, 255, 26 });
}

TEST(PointColours, HeightRunsFromViridisDarkToYellowAndAFlatAxisTakesTheMiddle)
{
  const double xyz[] = { 0, -3, 5, 0, 1, 5, 0, -1, 5 };
  std::vector<unsigned char> by_y = colours_by_height(xyz, 3, 1);
  EXPECT_EQ(std::vector<unsigned char>(by_y.begin(), by_y.begin() + 6),
            (std::vector<unsigned char>{ 0x44, 0x01, 0x54, 0xfd, 0xe7, 0x25 }));
  EXPECT_EQ(std::vector<unsigned char>(by_y.begin() + 6, by_y.end()),
            (std::vector<unsigned char>{ 0x21, 0x90, 0x8d }));
  std::vector<unsigned char> by_z = colours_by_height(xyz, 3, 2);
  EXPECT_EQ(std::vector<unsigned char>(by_z.begin(), by_z.begin() + 3),
            (std::vector<unsigned char>{ 0x21, 0x90, 0x8d }));
}

TEST(ColourText, DigitsAndNamesInAnyCaseAndNothingElse)
{
  struct case_t {
    const char *text;
    bool ok;
    unsigned char r, g, b;
  };
  const case_t cases[] = {
    { "#4682b4", true, 70, 130, 180 },
    { "#4682B4", true, 70, 130, 180 },
    { "SteelBlue", true, 70, 130, 180 },
    { "#f80", true, 255, 136, 0 },
    { "aliceblue", true, 240, 248, 255 },
    { "YellowGreen", true, 154, 205, 50 },
    { "rebeccapurple", true, 102, 51, 153 },
    { "", false, 0, 0, 0 },
    { "#", false, 0, 0, 0 },
    { "#12345", false, 0, 0, 0 },
    { "#12345g", false, 0, 0, 0 },
    { "steel blue", false, 0, 0, 0 },
    { "blu", false, 0, 0, 0 },
    { "zzz", false, 0, 0, 0 },
  };
  for (const case_t &c : cases) {
    std::optional<rgb_colour> colour = parse_colour(c.text);
    ASSERT_EQ(colour.has_value(), c.ok) << c.text;
    if (colour) {
      EXPECT_EQ((std::vector<int>{ colour->red, colour->green, colour->blue }),
                (std::vector<int>{ c.r, c.g, c.b }))
          << c.text;
    }
  }
}

} // namespace
