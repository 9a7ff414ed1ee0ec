#include "picture.hpp"

#include "offscreen.hpp"
#include "scene_draw.hpp"

void set_up_picture(drawing how, int point_num, int width, int height)
{
  viewer_depth_test();
  if (how == drawing::faces)
    viewer_faces_state(point_num);
  else if (how == drawing::lines)
    viewer_lines_state(point_num);
  else
    viewer_shaded_state();
  viewer_projection(width, height);
}

rgb_image draw_picture(drawing how, const scene &shown, const GLfloat theta[3], int width,
                       int height)
{
  const double *xyz = shown.xyz.data();
  const int *pointer = shown.pointer.data();
  const int *data = shown.data.data();
  viewer_frame_begin(theta);
  if (how == drawing::faces)
    viewer_draw_faces_scene(xyz, scene::dim_num, shown.point_num, shown.item_num, pointer, data);
  else if (how == drawing::lines)
    viewer_draw_lines_scene(xyz, scene::dim_num, shown.point_num, shown.item_num, pointer, data);
  else
    viewer_draw_shaded_faces(xyz, scene::dim_num, shown.item_num, pointer, data);
  glFlush();
  return read_picture(width, height);
}
