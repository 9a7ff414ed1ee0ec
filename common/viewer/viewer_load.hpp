// The loading phases that both viewers run before their window opens:
// opening report, prefix, points (read, reported, centred and scaled),
// then the face or line file as an index list of 0-based point indices.
// Each viewer describes what it does differently in a viewer_profile.
#ifndef XYZIO_VIEWER_VIEWER_LOAD_HPP
#define XYZIO_VIEWER_VIEWER_LOAD_HPP

#include <string>

// What one viewer prints, reads and scales differently.
struct viewer_profile {
  const char *name;         // "MESHSPIN": banner, prompt and fatal messages
  const char *purpose_line; // last banner line
  const char *prompt_line;  // asks for the prefix
  double scale_factor;      // applied once to the largest half-range
  const char *index_suffix; // ".xyzf"
  const char *count_line;   // "  The number of faces FACE_NUM           = "
  const char *items_line;   // "  The number of face items FACE_DATA_NUM = "
  const char *convert_line; // "  Converting face data ..."
  const char *item_word;    // "Face", in the message on a bad reference
  void (*header_read)(std::string input_filename, int &item_num, int &data_num);
  void (*data_read)(std::string input_filename, int item_num, int data_num, int pointer[],
                    int data[]);
};

// Timestamp and banner.
void viewer_banner(const viewer_profile &viewer);

// The first argument, or one word read from standard input after a prompt.
std::string viewer_prefix(const viewer_profile &viewer, int argc, char *argv[]);

// Reads PREFIX.xyz into a new array xyz of 3 * point_num doubles, reports
// the bounds, refuses an empty or flat point set, and centres and scales
// the points in place.
void viewer_load_points(const viewer_profile &viewer, const std::string &prefix, int &point_num,
                        double *&xyz);

// Reads PREFIX + index_suffix into new arrays pointer (item_num + 1 ints)
// and data (data_num ints), reports the counts, turns 1-based references
// into 0-based ones and refuses a reference outside 0 to point_num - 1.
void viewer_load_index(const viewer_profile &viewer, const std::string &prefix, int point_num,
                       int &item_num, int &data_num, int *&pointer, int *&data);

// The closing lines after the event loop has returned.
void viewer_closing(const viewer_profile &viewer);

#endif
