#include "pictures/picture_style.hpp"

#include "convert/convert.hpp"

picture_style default_style(const std::string &in)
{
  return xyzkit::input_kind_of(in) == xyzkit::input_kind::ours ? picture_style::viewer
                                                               : picture_style::shaded;
}

colour_source default_colours(picture_style style, bool file_has_colours)
{
  return style == picture_style::shaded && file_has_colours ? colour_source::file
                                                            : colour_source::style;
}
