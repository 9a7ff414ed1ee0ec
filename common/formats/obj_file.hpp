// OBJ, the text format of statements one a line:
//
//   v x y z [w]      a point (w ignored); v x y z r g b: a point with its
//                    colour, reals from 0 to 1, kept when every point has
//                    one
//   vn x y z         a normal
//   f a b c ...      a face; each corner a point reference, alone or as
//                    a/t, a//n or a/t/n (texture references passed over)
//   l a b ...        a polyline; one that starts where the polyline of the
//                    statement just before ends continues it
//   p a b ...        points on their own (points are kept anyway)
//
// References count from 1, or back from -1 (the last point read so far),
// and must name a point read before them; a normal reference the same
// among the vn statements.  A line ending in a backslash continues on the
// next; '#' starts a comment.  Texture coordinates, objects, groups,
// smoothing groups, materials and the free-form statements are passed
// over and counted in dropped.
//
// Normals are kept per face corner (normal_kind::per_corner, in the order
// of faces.data) when every corner of every face names one: each corner
// holds the x y z of the vn it names, as written.  When some corner names
// none (or there are no faces), no normals are kept and the vn statements
// are counted in dropped as "normals": a mesh whose faces are partly
// without normals has no normals to light them all by, and making some up
// would be saying what the file does not.  A vn must hold three numbers,
// none beyond the largest double.
//
// Points are kept in the file's order and numbering, every number read as
// a double, correctly rounded.  A coordinate beyond the largest double is
// refused as not finite; "nan" and "inf" are kept as read.  The arrays
// are made for the v statements that may hold a point (3, 4 or 6 words,
// each starting a number), so that a refused file of v lines that hold
// none costs no memory for them.
//
// The writer writes v (with r g b when the mesh has colours), vn and
// f a//n for normals (one vn a point, or a face corner), f and l, and
// p for the points that no face or line uses, so that readers that keep
// only referenced points keep them too; the colours as reals from 0 to 1
// (bytes over 255), without their alpha.  Refused, naming the point,
// before anything is written: a coordinate or a normal value that is not
// finite (or that a float does not hold, for floats), a byte colour that
// is no integer from 0 to 255, a real one that is not from 0 to 1.
#ifndef XYZIO_FORMATS_OBJ_FILE_HPP
#define XYZIO_FORMATS_OBJ_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <cstddef>
#include <string>

namespace xyzio {

// Errors: title "OBJ", the file's name, its line from 1, and the face or
// polyline as item.
result<mesh> read_obj(const source &from);
// The same, on the threads options chooses (read_options).
result<mesh> read_obj_with(const source &from, const read_options &options);

// The same, the text cut into about parts parts read at once on up to
// threads threads (0 parts: as many as its size is worth; 0 threads: as
// many as read_options' 0 threads take; read_obj(from) is
// read_obj(from, 0, 0)).  Any cut gives the same mesh or the same error.
result<mesh> read_obj(const source &from, std::size_t parts, unsigned threads);

struct obj_write_options {}; // none yet

// Written whole or not at all (atomic_file.hpp); errors: title "OBJ",
// the path, a point's with the point as item, faces and lines numbered
// from 0 as the mesh holds them (the file's references count from 1).
status write_obj(const mesh &m, const std::string &path, const obj_write_options &options = {});

// The same file in memory; its errors name no file.
result<std::string> obj_bytes(const mesh &m, const obj_write_options &options = {});

} // namespace xyzio

#endif
