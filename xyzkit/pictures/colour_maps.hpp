// The colours a picture gives its points: the file's own as bytes, or a
// perceptual map (viridis) of the height along an axis.
#ifndef XYZKIT_COLOUR_MAPS_HPP
#define XYZKIT_COLOUR_MAPS_HPP

#include "api/xyzio_data.hpp"

#include <vector>

// Viridis at t from 0 (dark violet) to 1 (yellow), as 3 bytes; t outside
// 0 to 1 (or not a number) takes the nearer end.
void viridis(double t, unsigned char rgb[3]);

// 3 bytes a point: the height of each of point_num points along axis
// (0, 1, 2) from the lowest (0) to the highest (1) mapped by viridis; all
// of them the middle colour when the points do not vary along it.
std::vector<unsigned char> colours_by_height(const double xyz[], int point_num, int axis);

// The file's colours as 3 bytes a point (alpha dropped, reals from 0 to 1
// scaled to 255 and rounded, values beyond the ends clamped).
std::vector<unsigned char> colours_of_file(const xyzio::point_colours &colours, int point_num);

#endif
