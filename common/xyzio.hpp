// The xyzio library in one include, every public header of it: the point
// (XYZ), face (XYZF) and line (XYZL) files read into owned data with
// errors as values, their named readers and printers, the colour columns
// of a point file, the rules the viewers apply to them, the writers with
// their number text, the text scanners and numeric helpers, the mesh
// formats (OFF, PLY, OBJ, STL), the point cloud formats (PCD, LAS, the text
// clouds), and the replacement of a file whole.
#ifndef XYZIO_HPP
#define XYZIO_HPP

#include "api/fatal.hpp"
#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "api/xyzio_write.hpp"
#include "files/atomic_file.hpp"
#include "files/temp_cleanup.hpp"
#include "formats/cloud_text.hpp"
#include "formats/las_file.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/pcd_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"
#include "numbers/number_text.hpp"
#include "numbers/numeric.hpp"
#include "numbers/text_scan.hpp"
#include "numbers/timestamp.hpp"
#include "sets/index_fatal.hpp"
#include "sets/point_colours.hpp"
#include "sets/xyz_fatal.hpp"

#endif
