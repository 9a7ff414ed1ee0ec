// What info tells of a file that is not our set (any format convert
// reads): what the file holds as convert reads it, what the reader left
// out, and whether render, html and view take it, each asked as that
// subcommand asks (its own reading, its own rules).  Nothing of the
// private folder view's verdict is found in is named.
#ifndef XYZKIT_FILE_FACTS_HPP
#define XYZKIT_FILE_FACTS_HPP

#include "info/json_write.hpp"
#include "info/prefix_facts.hpp"
#include "xyzio.hpp"

#include <cstdint>
#include <string>
#include <vector>

// Something the reading left out: WHAT of COUNT items (the library's
// readers: "texture coordinates", 4), or of COUNT meshes (assimp's).
struct left_out_part {
  std::string what;
  std::int64_t count = 0;
  bool meshes = false;
  // Normals the mesh keeps, not left out: "per point" or "per corner"
  // (count of points or of face corners); empty for what was left out.
  std::string kept;
};

// One subcommand's verdict: it takes the file, or the reason it does not.
struct command_verdict {
  const char *command = "";
  bool takes = false;
  std::string refusal;
  std::string viewer; // view: the viewer it would run
};

struct file_facts {
  std::string file;
  std::string format; // "PLY", or the extension assimp reads it by in capitals
  int point_num = 0;
  xyzio::bounds box{};
  int face_num = 0;
  std::int64_t face_references = 0;
  int line_num = 0;
  std::int64_t line_references = 0;
  bool colours = false;
  bool alpha = false;
  left_out_part normals; // count 0: none; kept or left out
  std::vector<left_out_part> left_out;
  // What else the file told (a cloud's viewpoint, a LAS file's classes
  // and returns), a line each.
  std::vector<std::string> notes;
  std::vector<command_verdict> verdicts; // render, html, view
};

// The facts of FILE, the verdicts for the viewers' choice (--faces,
// --lines); the reader's refusal when it does not read.
xyzio::result<file_facts> gather_file_facts(const std::string &file, index_choice choice);

// 0 when render, html and view all take the file, else 1.
int file_status(const file_facts &facts);

// The report: a block of text; one JSON object.
std::string file_facts_text(const file_facts &facts);
std::string file_facts_json(const file_facts &facts);

#endif
