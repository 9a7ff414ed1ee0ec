// The body of a text mesh file that holds one record to a line (OFF,
// ASCII PLY), read on several threads.  The body is cut into parts at line
// starts, and the records and line feeds of each part are counted first
// (count_records), so that every part knows the number of its first record
// and of its first line; each part is then read on its own, and what it
// reads goes straight to its place in the mesh's arrays: a point at its
// number, a triangle at its face number (face_part, keep_face), the faces
// of a part from its first that is no triangle on kept aside and joined in
// order at the end (join_faces).  The arrays are made for no more records
// than a refused file's bytes account for (record_room, points_made_first).
#ifndef XYZIO_FORMATS_DETAIL_TEXT_RECORDS_HPP
#define XYZIO_FORMATS_DETAIL_TEXT_RECORDS_HPP

#include "api/xyzio_data.hpp"
#include "files/file_bytes.hpp"
#include "formats/detail/mesh_text.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace xyzio {

// A part of a body and the count of what it holds.
struct record_part {
  std::string_view text;
  std::int64_t first_record = 0; // the number in the body of its first record
  std::int64_t records = 0;      // lines that hold a record
  long first_line = 0;           // the line of its first byte
  long feeds = 0;                // line feeds in it

  // A cursor at the part's start, on its first line, that ends with it.
  text_cursor cursor() const
  {
    return text_cursor{ text.data(), text.data() + text.size(), first_line };
  }
};

// body (starting line first_line) cut into parts for threads and counted
// on them.  A line holds a record when it holds more than blanks (the
// comment character, when not 0, ends what a line holds).  Always at least
// one part, however short the body.  The pages of a mapped file (from, when
// given) leave the process's memory once counted.
std::vector<record_part> count_records(std::string_view body, long first_line, char comment,
                                       unsigned threads, const file_bytes *from = nullptr);

// A cursor at the start of the given record (past the blanks before it),
// the parts' end when there is no such record.
text_cursor cursor_at_record(const std::vector<record_part> &parts, std::int64_t record,
                             char comment);

// How many of the count records from first on a reader makes room for in
// its arrays, so that a refused file does not cost memory out of
// proportion to its bytes: no more than the parts hold, no more than the
// body's bytes could hold were each record least bytes long (its line
// feed counted; the last line may end without one), and none from the
// first part on whose first record among them sound refuses.  sound(k, t)
// reads record k at t as the reader would, into scratch space.  A reader
// that meets a record past its room, sound, stops its part there and
// tells nothing: a record before it is then refused.
std::int64_t record_room(const std::vector<record_part> &parts, std::int64_t first,
                         std::int64_t count, std::size_t least, char comment,
                         const std::function<bool(std::int64_t, text_cursor)> &sound);

// Of room points, those the arrays are first made for: no more than the
// body's bytes (16 MiB at least) hold as arrays of bytes_each a point.  A
// part that meets a sound point past them pauses there; when a pause comes
// before any fault in the parts' order, the arrays are made whole
// (grow_points) and the paused parts read again from their start.  So a
// file of short sound points (4 bytes of doubles for each of "0 0 0\n")
// that a fault near its start refuses costs no more than its size.
std::int64_t points_made_first(std::size_t body_bytes, std::int64_t room, std::size_t bytes_each);

// points (and colours, when they are made) made for count points, those
// already read kept.
void grow_points(point_set &points, point_colours &colours, std::int64_t count);

// values (each values a point, none when empty: not made) made for count
// points, those already read kept: the colours, or the normals per point.
void grow_values(std::vector<double> &values, std::size_t each, std::int64_t count);

// The bytes of all parts together.
std::size_t bytes_of(const std::vector<record_part> &parts);

// The records of all parts together, and the line just past the last.
std::int64_t records_of(const std::vector<record_part> &parts);
long end_line_of(const std::vector<record_part> &parts);

// The faces one part reads: face numbers from first, as many as count;
// triangles go to their place in the shared list while the faces come one
// after the other, and the rest from the first that does not (a face of
// another size, or one left out) go to the part's own list.
struct face_part {
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int64_t placed = 0;  // faces first, first + 1, ... in place
  index_list aside;         // the faces after them
  std::int64_t corners = 0; // of the faces kept by the part
};

// faces made ready for count triangles, each to be written in place
// (none when there are more than an int counts the corners of).
void make_room_for_triangles(index_list &faces, std::int64_t count, unsigned threads);

// Face k of part p, of n corners, kept: in place or aside.  Parts write
// disjoint places, so several may keep faces at once.
void keep_face(index_list &faces, face_part &p, std::int64_t k, const int *corners, std::size_t n);

// The parts' faces joined in order into faces, once every part is read.
// False (faces left as they are) when the corners are more than an int
// holds: the reader then reads the body again as one part, which names the
// face at which they are too many.
bool join_faces(index_list &faces, std::vector<face_part> &parts);

} // namespace xyzio

#endif
