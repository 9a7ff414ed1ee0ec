// The picture of xyzkit render: the file read and placed as the options
// say, drawn without a display in a child process, encoded as a PNG
// picture or as a GIF animation of one whole turn, and written whole.
#ifndef XYZKIT_RENDER_HPP
#define XYZKIT_RENDER_HPP

#include "api/xyzio_error.hpp"
#include "pictures/look_choice.hpp"
#include "pictures/scene_load.hpp"

#include <ostream>
#include <string>
#include <string_view>

struct render_options {
  std::string prefix;
  std::string out;
  picture_choice choice = picture_choice::by_files;
  int width = 500;
  int height = 500;
  int turn_axis = 2;        // GIF: the model's axis of the turn
  bool turn_chosen = false; // else the style's: see turns_about_up
  int frames = 36;
  int delay = 4; // hundredths of a second a frame
  // The look and the camera, as html takes them too; --transparent and
  // --samples in looks as well.
  look_choice looks;
  bool face_normals = false; // --normals faces: the shaded style lights by face
};

bool is_gif_path(std::string_view path); // ends in .gif, any case
bool is_png_path(std::string_view path); // ends in .png, any case

// The scene render reads and draws for the options.
scene_request render_request(const render_options &options);

// Reads, draws and writes the picture of the options, with notes on the
// file (a tiny extent) on notes; doing names the step under way, for a
// refusal of exhausted memory.  Refusals read "cannot render FILE: ..."
// (refusal_sentence with "render").
xyzio::status render_picture(const render_options &options, std::string &doing,
                             std::ostream &notes);

#endif
