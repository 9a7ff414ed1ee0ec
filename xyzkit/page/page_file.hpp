// The page of xyzkit html: the file read as the viewer shows it, a
// point cloud thinned, the look and camera as render takes them (a flat
// model in the shaded look seen square on), and the page made and
// written whole.
#ifndef XYZKIT_PAGE_FILE_HPP
#define XYZKIT_PAGE_FILE_HPP

#include "api/xyzio_error.hpp"
#include "page/page_write.hpp"
#include "pictures/look_choice.hpp"
#include "pictures/picture_style.hpp"
#include "pictures/scene_load.hpp"

#include <ostream>
#include <string>

struct html_options {
  std::string prefix;
  std::string out;
  picture_choice choice = picture_choice::by_files;
  look_choice looks; // as render takes them
  page_options page;
};

// The scene the page of INPUT carries.
scene_request page_request(const std::string &input, picture_choice choice,
                           const look_choice &looks = look_choice());

// Reads the file, makes its page and writes it at options.out, with
// notes on the file and a page too big to mail on notes; doing names the
// step under way, for a refusal of exhausted memory.  Refusals read
// "cannot render FILE: ..." (refusal_sentence with "render").
xyzio::status write_html_page(html_options &options, std::string &doing, std::ostream &notes);

#endif
