/*
 * Picks what a picture falls back on when nothing is chosen; the file's colours win only when
 * present and in the shaded style.
 */
#include "picture_style.hpp"

#include "mesh_export.hpp"

picture_style default_style(const std::string &in)
{
  return xyzkit::is_our_set(in) ? picture_style::viewer : picture_style::shaded;
}

colour_source default_colours(picture_style style, bool file_has_colours)
{
  return style == picture_style::shaded && file_has_colours ? colour_source::file
                                                            : colour_source::style;
}
