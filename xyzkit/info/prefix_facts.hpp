// What the files of a prefix hold, read as each viewer concerned reads
// them, and each viewer's verdict: nothing, or the message it would end
// with; with the reports of info as text and as JSON.
#ifndef XYZKIT_PREFIX_FACTS_HPP
#define XYZKIT_PREFIX_FACTS_HPP

#include "base/progress.hpp"
#include "info/data_facts.hpp"
#include "info/data_warnings.hpp"
#include "viewer/viewer_load.hpp"
#include "xyzio.hpp"

#include <string>
#include <vector>

enum class index_choice { by_files, faces, lines };

// The colours of the points file, when it holds them (or cannot be read
// as holding them); the viewers draw the points alone either way.
struct colour_facts {
  bool found = false;     // coloured, or said to be and refused
  bool said = false;      // the file's first comment line says so (else --columns)
  xyzio::status refusal;  // why they could not be read
  double minimum[3] = {}; // per channel, when there are points
  double maximum[3] = {};
};

// The face or line file of one viewer.
struct index_facts {
  const viewer_profile *viewer = nullptr;
  std::string file;
  bool read = false; // false: the readers' error is the viewer's
  int count = 0;
  long references = 0;
  bool one_based = false;
  tally short_items; // faces below three corners, lines below two points
  tally unreferenced;
  warning_list warnings;
};

// One viewer's verdict: nothing, or the error it ends with.
struct viewer_verdict {
  const viewer_profile *viewer = nullptr;
  xyzio::status refusal;
};

struct prefix_facts {
  std::string prefix;
  std::string point_file;
  bool points_read = false;
  int point_num = 0;
  xyzio::bounds box{}; // when point_num > 0
  colour_facts colours;
  repeats repeated;
  warning_list warnings;
  std::vector<index_facts> indexes;
  std::vector<viewer_verdict> verdicts;
};

// The viewers concerned: the one chosen; else those whose file exists;
// else both, which then end on the missing file.
std::vector<const viewer_profile *> viewers_for(const std::string &prefix, index_choice choice);

// Reads the files of a prefix for the viewers the choice concerns; a step
// of progress for each file done.
prefix_facts gather_facts(const std::string &prefix, index_choice choice, progress_line &progress,
                          xyzio::colour_columns columns = xyzio::colour_columns::as_said);

// 0 when every viewer concerned shows the set, else 1.
int facts_status(const prefix_facts &facts);

// The reports: text for one prefix; one JSON object for one prefix; the
// JSON document of the objects of every name (an object for one, an
// array of them for several).
std::string facts_text(const prefix_facts &facts);
std::string facts_json_object(const prefix_facts &facts);
std::string json_document(const std::vector<std::string> &objects);

#endif
