/*
 * Picks the style and the colours of a picture when none were asked for, by tests tried in order,
 * the first that matches deciding. The reason comes back empty when there is nothing to tell.
 */
#include "pictures/picture_style.hpp"

style_default default_style_of(const set_shape &shape)
{
  const std::string other = " (--style viewer for the viewer's look)";
  const std::string colours = shape.colours ? " in the file's colours" : "";
  if (!shape.ours)
    return { picture_style::shaded, "" };
  if (shape.faces == 0 && shape.segments == 0)
    return { picture_style::shaded, "points alone: drawn shaded" + colours + other };
  // Strictly more: a set of exactly 100000 faces passes on and keeps the viewer style.
  if (shape.faces > dense_faces)
    return { picture_style::shaded, "dense mesh of " + std::to_string(shape.faces)
                                        + " faces: drawn shaded" + colours + other };
  if (shape.faces == 0 && shape.segments > dense_faces)
    return { picture_style::shaded, "dense set of " + std::to_string(shape.segments)
                                        + " line segments: drawn shaded" + colours + other };
  return { picture_style::viewer, "" };
}

colour_source default_colours(picture_style style, bool file_has_colours)
{
  // Under the viewer style the file's colours are passed over even when it has them.
  return style == picture_style::shaded && file_has_colours ? colour_source::file
                                                            : colour_source::style;
}
