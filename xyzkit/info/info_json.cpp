// The JSON report of info: an object for each prefix, with the fields of
// the text report.
#include "info/prefix_facts.hpp"

#include "info/data_set.hpp"
#include "info/json_write.hpp"

namespace {

// Writes a pair of keys, for example "repeated" and "first_repeated". A negative first stands for
// no such item and becomes null, since 0 can be a real index.
void tally_fields(json_writer &out, const char *name, const tally &counted)
{
  out.key(name);
  out.integer(counted.count);
  out.key(std::string("first_") + name);
  if (counted.first < 0)
    out.null();
  else
    out.integer(counted.first);
}

// The array holds the warnings that were kept, warnings_total all that were found, so a total
// above the array's length tells that some were not kept. read_as_cut says the same of one line's
// values.
void warnings_field(json_writer &out, const warning_list &list)
{
  out.key("warnings");
  out.begin_array();
  for (const warning &found : list.shown) {
    out.begin_object();
    out.key("file");
    out.string(found.file);
    out.key("line");
    out.integer(found.line);
    out.key("kind");
    out.string(warning_kind_name(found.kind));
    out.key("text");
    out.string(found.text);
    out.numbers("read_as", found.read_as.data(), found.read_as.size());
    out.key("read_as_cut");
    out.boolean(found.read_as_cut);
    out.end_object();
  }
  out.end_array();
  out.key("warnings_total");
  out.integer(list.total);
}

// Only a file with colours (or said to have them) has the field.
void colours_field(json_writer &out, const prefix_facts &facts)
{
  // Three shapes come out of this: no field at all, a refusal with line and explanation, or the
  // range of the colours. A file read without points has just said_by and read, as there is no
  // range to give.
  const colour_facts &colours = facts.colours;
  if (!colours.found)
    return;
  out.key("colours");
  out.begin_object();
  out.key("said_by");
  out.string(colours.said ? "comment line" : "--columns");
  out.key("read");
  out.boolean(!colours.refusal);
  if (colours.refusal) {
    out.key("line");
    // Line numbers start at 1; anything lower means the failure belongs to no line and is written
    // as null.
    if (colours.refusal->line > 0)
      out.integer(colours.refusal->line);
    else
      out.null();
    out.key("explanation");
    out.string(colours.refusal->explanation);
  } else if (facts.point_num > 0) {
    out.numbers("minimum", colours.minimum, 3);
    out.numbers("maximum", colours.maximum, 3);
  }
  out.end_object();
}

// When the file was not read the object ends after "file" and "read", so the counts are absent,
// not 0.
void points_object(json_writer &out, const prefix_facts &facts)
{
  out.key("points");
  out.begin_object();
  out.key("file");
  out.string(facts.point_file);
  out.key("read");
  out.boolean(facts.points_read);
  if (facts.points_read) {
    out.key("count");
    out.integer(facts.point_num);
    if (facts.point_num > 0)
      bounds_fields(out, facts.box);
    colours_field(out, facts);
    tally_fields(out, "repeated", facts.repeated.repeated);
    out.key("first_repeated_same_as");
    if (facts.repeated.same_as < 0)
      out.null();
    else
      out.integer(facts.repeated.same_as);
    warnings_field(out, facts.warnings);
  }
  out.end_object();
}

void index_object(json_writer &out, const index_facts &facts)
{
  // The key follows the kind of index file the viewer reads, not the file's name.
  bool faces = index_kind_of(*facts.viewer) == xyzio::index_kind::faces;
  out.key(faces ? "faces" : "lines");
  out.begin_object();
  out.key("file");
  out.string(facts.file);
  out.key("read");
  out.boolean(facts.read);
  if (facts.read) {
    out.key("count");
    out.integer(facts.count);
    out.key("references");
    out.integer(facts.references);
    out.key("based");
    // Written as the number of the first index, 1 or 0, not as a boolean.
    out.integer(facts.one_based ? 1 : 0);
    tally_fields(out, "short", facts.short_items);
    tally_fields(out, "unreferenced", facts.unreferenced);
    warnings_field(out, facts.warnings);
  }
  out.end_object();
}

void verdict_object(json_writer &out, const viewer_verdict &verdict)
{
  out.begin_object();
  out.key("viewer");
  out.string(viewer_program(*verdict.viewer));
  out.key("shows");
  out.boolean(!verdict.refusal);
  if (verdict.refusal) {
    const xyzio::error &failure = *verdict.refusal;
    out.key("title");
    out.string(failure.title);
    out.key("explanation");
    out.string(failure.explanation);
    out.key("file");
    out.string(failure.file);
    out.key("line");
    if (failure.line > 0)
      out.integer(failure.line);
    else
      out.null();
    out.key("message");
    // Title and explanation put together as one message with its line breaks: title T and
    // explanation E give a blank line, "T - Fatal error!", then E indented by two spaces.
    out.string("\n" + failure.title + " - Fatal error!\n  " + failure.explanation + "\n");
  }
  out.end_object();
}

// The index objects are direct fields of the prefix object, next to "points"; the verdicts share
// one array.
void prefix_object(json_writer &out, const prefix_facts &facts)
{
  out.begin_object();
  out.key("prefix");
  out.string(facts.prefix);
  points_object(out, facts);
  for (const index_facts &index : facts.indexes)
    index_object(out, index);
  out.key("viewers");
  out.begin_array();
  for (const viewer_verdict &verdict : facts.verdicts)
    verdict_object(out, verdict);
  out.end_array();
  out.key("status");
  out.integer(facts_status(facts));
  out.end_object();
}

} // namespace

// Each call has a writer of its own, so the result is a complete object that json_document can
// join with others.
std::string facts_json_object(const prefix_facts &facts)
{
  json_writer out;
  prefix_object(out, facts);
  return out.text();
}

// One object is returned bare, without an array around it. Two give "[a, b]" and none gives "[]",
// so a reader must expect either an object or an array.
std::string json_document(const std::vector<std::string> &objects)
{
  if (objects.size() == 1)
    return objects.front();
  // As the writer separates the items of an array.
  std::string text = "[";
  for (std::size_t k = 0; k < objects.size(); k++)
    text += (k > 0 ? ", " : "") + objects[k];
  return text + "]";
}
