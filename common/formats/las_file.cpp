/*
 * Turns a LAS point file into a las_cloud and a mesh's points back into LAS 1.4. Reading goes in a
 * fixed order, since each check leans on the ones before it: read_fixed loads the header,
 * check_header judges its fields, pass_records walks the records before the points, and check_size
 * holds the declared count against the bytes. Only then are arrays made and the points read in
 * parts on several threads, each part with its own tallies, which are joined and compared with the
 * header. Writing first settles the integer coordinates, from a given grid or from quantise, then
 * hands a finished header and a maker of records to the shared part writer.
 */
#include "formats/las_file.hpp"

#include "files/file_bytes.hpp"
#include "formats/detail/cloud_values.hpp"
#include "formats/detail/fresh_arrays.hpp"
#include "formats/detail/mesh_text.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace xyzio {
namespace {

const std::string title = "LAS";

// Given from two places: read_fixed, when the format byte has a high bit set, and pass_records,
// when a record carries laszip's name.
const char laz_refusal[] = "is LAZ (compressed LAS): decompress it first (for example with laszip)";

// The bytes of a record of each point data record format, before any
// extra bytes.
constexpr int format_size[] = { 20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67 };

// Where the fields of a format's record are (-1: not in it).
struct record_layout {
  bool wide; // formats 6 to 10: 4-bit return numbers, a full classification byte
  int gps = -1;
  int rgb = -1;
  int nir = -1;
  bool waveform = false;
};

// Expects a format already held to 0 to 10. Offsets count from the start of the record: format 7
// has its GPS time at byte 22 and its colours at byte 30, while format 0 has none of these fields
// and keeps every -1.
record_layout layout_of(int format)
{
  record_layout l{ format >= 6 };
  switch (format) {
  case 1:
    l.gps = 20;
    break;
  case 2:
    l.rgb = 20;
    break;
  case 3:
    l.gps = 20, l.rgb = 28;
    break;
  case 4:
    l.gps = 20, l.waveform = true;
    break;
  case 5:
    l.gps = 20, l.rgb = 28, l.waveform = true;
    break;
  case 6:
    l.gps = 22;
    break;
  case 7:
    l.gps = 22, l.rgb = 30;
    break;
  case 8:
    l.gps = 22, l.rgb = 30, l.nir = 36;
    break;
  case 9:
    l.gps = 22, l.waveform = true;
    break;
  case 10:
    l.gps = 22, l.rgb = 30, l.nir = 36, l.waveform = true;
    break;
  default:
    break;
  }
  return l;
}

// Fields that the file's version lacks stay 0, and the later checks take 0 as "not there": a LAS
// 1.2 file has evlrs and waveform_start 0, so check_size allows no bytes after its points.
struct header {
  int major = 0, minor = 0;
  std::size_t header_size = 0;
  std::size_t point_offset = 0;
  std::uint32_t vlrs = 0;
  int format = 0;
  // Bytes from one point to the next; may be more than the format's own size, the rest being extra
  // bytes.
  std::size_t record = 0;
  std::uint64_t legacy_count = 0;
  std::array<std::uint64_t, 5> legacy_returns{};
  std::array<double, 3> scale{}, offset{}, max{}, min{};
  std::uint64_t waveform_start = 0;
  std::uint64_t evlr_start = 0;
  std::uint32_t evlrs = 0;
  std::uint64_t count = 0; // the points, from whichever count the version has
  std::array<std::uint64_t, 15> returns{};
};

// Makes the failures of one read, with the file's name and, through at, the byte where the trouble
// lies. Holds the name by reference, so it must not outlive the source.
struct reading {
  const std::string &file;
  error fail(const std::string &reason) const { return mesh_error(title, reason, file); }
  error at(std::uint64_t byte, const std::string &reason) const
  {
    return fail("at byte " + count_text(static_cast<std::int64_t>(byte)) + ": " + reason);
  }
};

std::string records_text(std::uint64_t n)
{
  return count_text(static_cast<std::int64_t>(n)) + (n == 1 ? " point record" : " point records");
}

const char *axis_name(std::size_t j)
{
  return j == 0 ? "x" : j == 1 ? "y" : "z";
}

// Needs at least 227 bytes, which read_las has made sure of: every load before the size check
// below ends within them. The fields of LAS 1.3 and 1.4 lie further on and are loaded only after
// that check.
status read_fixed(std::string_view all, header &h, const reading &r)
{
  const char *p = all.data();
  h.major = static_cast<unsigned char>(p[24]);
  h.minor = static_cast<unsigned char>(p[25]);
  if (h.major != 1 || h.minor > 4)
    return r.at(24, "LAS version " + std::to_string(h.major) + "." + std::to_string(h.minor)
                        + " is not 1.0 to 1.4");
  h.header_size = load_le<std::uint16_t>(p + 94);
  h.point_offset = load_le<std::uint32_t>(p + 96);
  h.vlrs = load_le<std::uint32_t>(p + 100);
  const int format = static_cast<unsigned char>(p[104]);
  // The two high bits of the format byte mark compressed points. Tested before the format's range,
  // so that such a file is told what to do and not merely that its format is unknown.
  if (format & 0xc0)
    return r.fail(laz_refusal);
  h.format = format;
  h.record = load_le<std::uint16_t>(p + 105);
  h.legacy_count = load_le<std::uint32_t>(p + 107);
  for (std::size_t k = 0; k < 5; k++)
    h.legacy_returns[k] = load_le<std::uint32_t>(p + 111 + 4 * k);
  for (std::size_t j = 0; j < 3; j++) {
    h.scale[j] = load_le<double>(p + 131 + 8 * j);
    h.offset[j] = load_le<double>(p + 155 + 8 * j);
    // Each axis has its largest value first and then its smallest, 16 bytes for the pair: x at 179
    // and 187, y at 195 and 203.
    h.max[j] = load_le<double>(p + 179 + 16 * j);
    h.min[j] = load_le<double>(p + 187 + 16 * j);
  }
  // The header grew with the version: 1.3 added the 8-byte start of the waveforms (227 + 8 = 235),
  // and 1.4 the extended records and the 64-bit counts, up to byte 375. A longer header than this
  // is accepted.
  const std::size_t least = h.minor >= 4 ? 375 : h.minor == 3 ? 235 : 227;
  if (h.header_size < least)
    return r.at(94, "a LAS " + std::to_string(h.major) + "." + std::to_string(h.minor)
                        + " header takes " + std::to_string(least) + " bytes, not "
                        + std::to_string(h.header_size));
  if (all.size() < least)
    return r.at(all.size(), "the file ends inside its " + std::to_string(least) + "-byte header");
  if (h.minor >= 3)
    h.waveform_start = load_le<std::uint64_t>(p + 227);
  // The 32-bit count stands for versions before 1.4; from 1.4 on the 64-bit one replaces it.
  h.count = h.legacy_count;
  if (h.minor >= 4) {
    h.evlr_start = load_le<std::uint64_t>(p + 235);
    h.evlrs = load_le<std::uint32_t>(p + 243);
    h.count = load_le<std::uint64_t>(p + 247);
    for (std::size_t k = 0; k < 15; k++)
      h.returns[k] = load_le<std::uint64_t>(p + 255 + 8 * k);
  }
  return std::nullopt;
}

// What passes here is relied on later without a second look: the format indexes format_size, the
// record size is a divisor in check_size, and the start of the points lies between the header's
// end and the file's end.
status check_header(std::string_view all, const header &h, const reading &r)
{
  if (h.format > 10)
    return r.at(104, "point data record format " + std::to_string(h.format) + " is not 0 to 10");
  if (h.format >= 6 && h.minor < 4)
    return r.at(104, "point data record format " + std::to_string(h.format)
                         + " needs LAS 1.4, and "
                           "the file is LAS 1."
                         + std::to_string(h.minor));
  // Also keeps the record size above 0, and each field that layout_of places inside the record.
  if (h.record < static_cast<std::size_t>(format_size[h.format]))
    return r.at(105, "a record of point data record format " + std::to_string(h.format) + " takes "
                         + std::to_string(format_size[h.format]) + " bytes, not "
                         + std::to_string(h.record));
  // LAS 1.4 lets the legacy count be 0, for formats or counts it cannot express, so only a count
  // that is there and differs is refused.
  if (h.minor >= 4 && h.legacy_count != 0 && h.legacy_count != h.count)
    return r.at(107,
                "the legacy point count " + count_text(static_cast<std::int64_t>(h.legacy_count))
                    + " is not the point count " + count_text(static_cast<std::int64_t>(h.count)));
  for (std::size_t j = 0; j < 3; j++) {
    // Written as "not above 0" so that a NaN, for which each comparison is false, is refused too.
    if (!(h.scale[j] > 0) || !std::isfinite(h.scale[j]))
      return r.at(131 + 8 * j,
                  std::string("the scale of ") + axis_name(j) + " is not a positive finite number");
    if (!std::isfinite(h.offset[j]))
      return r.at(155 + 8 * j, std::string("the offset of ") + axis_name(j) + " is not finite");
  }
  // Keeps the subtraction of the header's size from the points' start in pass_records from
  // wrapping below 0. With the next check it also shows that the whole declared header is in the
  // file.
  if (h.point_offset < h.header_size)
    return r.at(96, "the points start at byte " + std::to_string(h.point_offset)
                        + ", inside the header");
  if (h.point_offset > all.size())
    return r.at(all.size(), "the file ends before its points, which start at byte "
                                + count_text(static_cast<std::int64_t>(h.point_offset)));
  return std::nullopt;
}

// The variable-length records between the header and the points, each
// passed over by its declared length; a LAZ file is told by its own.
status pass_records(std::string_view all, const header &h, const reading &r)
{
  std::size_t at = h.header_size;
  // Each record takes at least its 54-byte head, so a count that cannot fit is refused before the
  // walk: 100 bytes before the points hold one record at most, and a count of 2 fails here.
  if (h.vlrs > (h.point_offset - h.header_size) / 54)
    return r.at(100, count_text(h.vlrs) + " variable-length records do not fit in the "
                         + count_text(static_cast<std::int64_t>(h.point_offset - h.header_size))
                         + " bytes before the points");
  for (std::uint32_t k = 0; k < h.vlrs; k++) {
    // at never passes the start of the points, as the check of the length below sees to it, so
    // these differences do not wrap.
    if (h.point_offset - at < 54)
      return r.at(at, "variable-length record " + std::to_string(k + 1)
                          + " runs past the start of the points");
    const std::string_view user(all.data() + at + 2, 16);
    const std::size_t length = load_le<std::uint16_t>(all.data() + at + 20);
    // Looked at before the length is judged, so a compressed file is named as one even when this
    // record's length is wrong. The 16-byte name is padded, hence the comparison of its first 14
    // bytes only.
    if (user.substr(0, 14) == "laszip encoded")
      return r.fail(laz_refusal);
    if (h.point_offset - at - 54 < length)
      return r.at(at, "variable-length record " + std::to_string(k + 1) + " of "
                          + std::to_string(length) + " bytes runs past the start of the points");
    at += 54 + length;
  }
  return std::nullopt;
}

// Runs after check_header, which makes the subtraction and the division here sound, and before any
// array is made, so a false count costs no memory.
status check_size(std::string_view all, const header &h, const reading &r)
{
  const std::uint64_t room = all.size() - h.point_offset;
  // Divides rather than multiplies, as a 64-bit count times the record size could overflow. With
  // 110 bytes left, records of 20 and a count of 6, 110 / 20 = 5 whole records are found, and the
  // failure is put 100 bytes past the start of the points.
  if (room / h.record < h.count)
    return r.at(h.point_offset + room / h.record * h.record,
                "the file ends after " + count_text(static_cast<std::int64_t>(room / h.record))
                    + " of " + records_text(h.count));
  // Cannot overflow now: the product is no more than the bytes that are there.
  const std::uint64_t end = h.point_offset + h.count * h.record;
  // The extended variable-length records follow the points, where the
  // header says.  A start of waveform data is taken as saying only that
  // something follows them (the waveforms may be in a file of their own,
  // and writers leave the field as they please).
  if (h.evlrs > 0 && h.evlr_start < end)
    return r.at(h.evlr_start, "what follows the points starts inside them");
  if (h.evlrs > 0 && h.evlr_start > all.size())
    return r.at(all.size(), "the file ends before what follows the points, at byte "
                                + count_text(static_cast<std::int64_t>(h.evlr_start)));
  // Bytes after the points are refused only when no header field speaks of something there.
  if (h.evlrs == 0 && h.waveform_start == 0 && all.size() > end)
    return r.at(end, count_text(static_cast<std::int64_t>(all.size() - end))
                         + " bytes more after the last point record the header declares");
  // The triples of a larger cloud could not be numbered with an int.
  if (h.count > static_cast<std::uint64_t>(INT_MAX))
    return r.fail("more than 2,147,483,647 points");
  return std::nullopt;
}

// What one part of the records found.
struct part_facts {
  std::array<std::int64_t, 256> classes{};
  std::array<std::int64_t, 16> returns{};
  // The bounds start inside out, so the first value replaces both, and a part without records
  // changes nothing when the parts are joined.
  std::array<std::int32_t, 3> least{ INT32_MAX, INT32_MAX, INT32_MAX };
  std::array<std::int32_t, 3> most{ INT32_MIN, INT32_MIN, INT32_MIN };
  std::uint16_t brightest = 0;
};

// Reads records first up to last, not including last. Parts run at once without locks because each
// writes only the places 3 * first to 3 * last of the shared arrays and its own facts. The arrays
// must have their full size beforehand; rgb is touched only when the format has colours.
void read_records(const char *records, const header &h, const record_layout &l, std::size_t first,
                  std::size_t last, las_cloud &c, part_facts &f)
{
  std::int32_t *grid = c.grid.xyz.data();
  double *xyz = c.m.points.xyz.data();
  double *rgb = c.m.colours.values.data();
  for (std::size_t i = first; i < last; i++) {
    const char *p = records + i * h.record;
    for (std::size_t j = 0; j < 3; j++) {
      // The integer is kept beside the double made from it, so that the cloud still holds the
      // file's exact grid.
      const std::int32_t v = load_le<std::int32_t>(p + 4 * j);
      grid[3 * i + j] = v;
      f.least[j] = std::min(f.least[j], v);
      f.most[j] = std::max(f.most[j], v);
      // The exact product and sum, rounded once.
      xyz[3 * i + j] = std::fma(static_cast<double>(v), h.scale[j], h.offset[j]);
    }
    const unsigned char returns = static_cast<unsigned char>(p[14]);
    // The return number is the low 4 bits of this byte in formats 6 to 10 and the low 3 bits in
    // the older ones: 0x21 gives return 1 in either. Both masks stay below the 16 places of the
    // tally.
    f.returns[l.wide ? returns & 15 : returns & 7]++;
    // The older formats share the classification byte with flags in its top 3 bits, which the mask
    // takes off: 0x82 counts as class 2.
    f.classes[l.wide ? static_cast<unsigned char>(p[16])
                     : static_cast<unsigned char>(p[15]) & 31]++;
    if (l.rgb >= 0)
      for (std::size_t k = 0; k < 3; k++) {
        const std::uint16_t v = load_le<std::uint16_t>(p + l.rgb + 2 * k);
        f.brightest = std::max(f.brightest, v);
        // Kept at the file's value for now; whether it is a 16-bit colour is known only once the
        // brightest of all parts is.
        rgb[3 * i + k] = v;
      }
  }
}

// The header's bounds and points by return against what the records hold.
status check_facts(const header &h, const part_facts &f, const reading &r)
{
  // Without points the bounds are still inside out, so there is nothing to compare.
  for (std::size_t j = 0; j < 3 && h.count > 0; j++) {
    const double low = std::fma(static_cast<double>(f.least[j]), h.scale[j], h.offset[j]);
    const double high = std::fma(static_cast<double>(f.most[j]), h.scale[j], h.offset[j]);
    // Half a step of the scale for a header that rounds its bounds.
    const double slack = h.scale[j] / 2;
    // With a scale of 0.01 the slack is 0.005: points reaching 1.00 pass a header that says 0.996,
    // but not one that says 0.99.
    if (low < h.min[j] - slack || high > h.max[j] + slack)
      return r.at(179 + 16 * j, std::string("the points' ") + axis_name(j) + " from "
                                    + real_words(low) + " to " + real_words(high)
                                    + " lie outside the header's bounds " + real_words(h.min[j])
                                    + " to " + real_words(h.max[j]));
  }
  // Takes the 5 legacy counts or the 15 of LAS 1.4; width is the size of one count in the file,
  // used to name the byte. A table of nothing but zeros counts as not filled in and is passed
  // over.
  const auto check_returns = [&](auto &said, std::size_t at, std::size_t width) -> status {
    if (std::all_of(said.begin(), said.end(), [](std::uint64_t v) { return v == 0; }))
      return std::nullopt;
    // Place k of the header's table is return k + 1, while the tally is indexed by the return
    // number itself. Records with return number 0 are therefore not compared.
    for (std::size_t k = 0; k < said.size(); k++)
      if (said[k] != static_cast<std::uint64_t>(f.returns[k + 1]))
        return r.at(at + width * k, "the header counts "
                                        + count_text(static_cast<std::int64_t>(said[k]))
                                        + " points of return " + std::to_string(k + 1)
                                        + ", and the records hold " + count_text(f.returns[k + 1]));
    return std::nullopt;
  };
  if (status s = check_returns(h.legacy_returns, 111, 4))
    return s;
  if (h.minor >= 4)
    return check_returns(h.returns, 255, 8);
  return std::nullopt;
}

// Classification and return numbers are among the dropped because the cloud keeps only their
// totals, not the value of each point.
void name_dropped(const header &h, const record_layout &l, mesh &m)
{
  const std::int64_t n = static_cast<std::int64_t>(h.count);
  count_dropped(m, "intensity", n);
  count_dropped(m, "return numbers", n);
  count_dropped(m, "classification", n);
  if (l.gps >= 0)
    count_dropped(m, "GPS time", n);
  if (l.nir >= 0)
    count_dropped(m, "near infrared", n);
  if (l.waveform)
    count_dropped(m, "waveform packets", n);
  if (h.record > static_cast<std::size_t>(format_size[h.format]))
    count_dropped(m, "extra bytes of the records", n);
  if (h.vlrs > 0)
    count_dropped(m, "variable-length records", h.vlrs);
  if (h.evlrs > 0)
    count_dropped(m, "extended variable-length records", h.evlrs);
}

// 16-bit colours to the nearest byte, on several threads.
void colours_to_bytes(std::vector<double> &values)
{
  const std::size_t n = values.size();
  const unsigned threads = part_threads();
  // No more parts than values, and one part even when there are none.
  const std::size_t parts = std::max<std::size_t>(1, std::min(n, parts_for(8 * n, threads)));
  run_parts(parts, threads, [&](std::size_t part) {
    // 257 is 65535 / 255, so the ends of the two ranges meet: 65535 gives 255, 51400 gives 200,
    // and 128 gives 0 where 129 gives 1.
    for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; i++)
      values[i] = std::round(values[i] / 257.0);
  });
}

} // namespace

result<las_cloud> read_las(const source &from)
{
  result<file_bytes> bytes = source_bytes(from, title);
  if (!bytes)
    return bytes.failure();
  // A view into bytes, which must stay alive until the records are read.
  const std::string_view all = bytes.value().bytes();
  const reading r{ from.name };
  if (all.size() < 4 || all.compare(0, 4, "LASF") != 0) {
    // A file cut short inside the four letters is told apart from one of another kind: "LA" ends
    // inside the signature at byte 2, and so does an empty file at byte 0, but "LX" is no LAS
    // file.
    if (all.size() < 4 && std::string_view("LASF").substr(0, all.size()) == all)
      return r.at(all.size(), "the file ends inside its signature");
    return r.fail("the file does not start with LAS's signature LASF");
  }
  // The shortest header, that of LAS 1.0 to 1.2; read_fixed loads from it without further checks.
  if (all.size() < 227)
    return r.at(all.size(), "the file ends inside its header");
  header h;
  if (status s = read_fixed(all, h, r))
    return *s;
  if (status s = check_header(all, h, r))
    return *s;
  if (status s = pass_records(all, h, r))
    return *s;
  if (status s = check_size(all, h, r))
    return *s;
  const record_layout l = layout_of(h.format);
  const std::size_t n = static_cast<std::size_t>(h.count);
  las_cloud c;
  c.version_major = h.major;
  c.version_minor = h.minor;
  c.point_format = h.format;
  c.extra_bytes = static_cast<std::int64_t>(h.record) - format_size[h.format];
  c.gps_time = l.gps >= 0;
  c.grid.scale = h.scale;
  c.grid.offset = h.offset;
  c.grid.xyz = zeros_for_threads<std::int32_t>(3 * n, part_threads());
  c.m.points.xyz = zeros_for_threads<double>(3 * n, part_threads());
  if (l.rgb >= 0) {
    c.m.colours.kind = colour_kind::bytes;
    c.m.colours.values = zeros_for_threads<double>(3 * n, part_threads());
  }
  const char *records = all.data() + h.point_offset;
  const unsigned threads = part_threads();
  const std::size_t parts = std::max<std::size_t>(1, std::min(n, parts_for(n * h.record, threads)));
  // One for each part, so that the threads count without sharing anything; joined below once all
  // parts are done.
  std::vector<part_facts> facts(parts);
  run_parts(parts, threads, [&](std::size_t part) {
    // Neighbouring parts share their border, so no record is missed or read twice: 10 records in 3
    // parts are 0 to 3, 3 to 6 and 6 to 10, the last number of each left out.
    const std::size_t first = n * part / parts, last = n * (part + 1) / parts;
    read_records(records, h, l, first, last, c, facts[part]);
    // Nothing reads this part's records again.
    bytes.value().done_with({ records + first * h.record, (last - first) * h.record });
  });
  part_facts total;
  for (const part_facts &f : facts) {
    for (std::size_t k = 0; k < 256; k++)
      total.classes[k] += f.classes[k];
    for (std::size_t k = 0; k < 16; k++)
      total.returns[k] += f.returns[k];
    for (std::size_t j = 0; j < 3; j++) {
      total.least[j] = std::min(total.least[j], f.least[j]);
      total.most[j] = std::max(total.most[j], f.most[j]);
    }
    total.brightest = std::max(total.brightest, f.brightest);
  }
  if (status s = check_facts(h, total, r))
    return *s;
  c.classes = total.classes;
  c.returns = total.returns;
  // Some files store 8-bit colours in the 16-bit fields, so the brightest channel of the whole
  // cloud decides: at most 255 and the values stay as they are, above it and all are scaled. It
  // cannot be decided part by part, since a dark part would then keep another scale than its
  // neighbours.
  if (total.brightest > 255) {
    c.colours_16_bit = true;
    colours_to_bytes(c.m.colours.values);
  }
  name_dropped(h, l, c.m);
  return c;
}

// ---- writing ----

namespace {

// The integers of the points, and the largest change they make.
struct quantised {
  std::vector<std::int32_t> xyz;
  std::array<double, 3> scale{}, offset{};
  // Stays 0 when a given grid is used, as that grid gives the points exactly.
  double largest_change = 0;
};

// Whether grid gives exactly the mesh's points.
bool grid_fits(const mesh &m, const las_grid &g)
{
  const std::size_t n = static_cast<std::size_t>(m.points.count());
  if (g.xyz.size() != 3 * n)
    return false;
  for (std::size_t j = 0; j < 3; j++)
    if (!(g.scale[j] > 0) || !std::isfinite(g.scale[j]) || !std::isfinite(g.offset[j]))
      return false;
  const unsigned threads = part_threads();
  const std::size_t parts = std::max<std::size_t>(1, std::min(n, parts_for(24 * n, threads)));
  // A char for each part rather than a bool: vector<bool> packs its values into shared bytes,
  // which threads could not write at once.
  std::vector<char> fits(parts, 1);
  run_parts(parts, threads, [&](std::size_t part) {
    for (std::size_t i = 3 * (n * part / parts); i < 3 * (n * (part + 1) / parts); i++)
      if (std::fma(static_cast<double>(g.xyz[i]), g.scale[i % 3], g.offset[i % 3])
          != m.points.xyz[i]) {
        fits[part] = 0;
        return;
      }
  });
  return std::all_of(fits.begin(), fits.end(), [](char f) { return f != 0; });
}

// The nearest integer of the scale above the offset, for each coordinate.
result<quantised> quantise(const mesh &m, double scale, const std::string &path)
{
  if (!(scale > 0) || !std::isfinite(scale))
    return mesh_error(title, "the scale " + real_words(scale) + " is not a positive number", path);
  const std::size_t n = static_cast<std::size_t>(m.points.count());
  const std::vector<double> &xyz = m.points.xyz;
  quantised q;
  for (std::size_t j = 0; j < 3; j++) {
    // An empty mesh gets the offset 0.
    double least = n > 0 ? xyz[j] : 0;
    for (std::size_t i = 1; i < n; i++)
      least = std::min(least, xyz[3 * i + j]);
    q.scale[j] = scale;
    q.offset[j] = std::floor(least / scale) * scale;
    // The quotient overflows to infinity when a coordinate is huge beside the scale.
    if (!std::isfinite(q.offset[j]))
      return mesh_error(
          title, std::string("the ") + axis_name(j) + " coordinates are too large for the scale",
          path);
  }
  q.xyz = zeros_for_threads<std::int32_t>(3 * n, part_threads());
  const unsigned threads = part_threads();
  const std::size_t parts = std::max<std::size_t>(1, std::min(n, parts_for(24 * n, threads)));
  std::vector<double> change(parts, 0);
  // The first coordinate in each part that does not fit, or -1. As the parts are in order and each
  // stops at its first, the first one set is the first in the mesh, however the threads ran.
  std::vector<std::int64_t> too_far(parts, -1);
  run_parts(parts, threads, [&](std::size_t part) {
    for (std::size_t i = 3 * (n * part / parts); i < 3 * (n * (part + 1) / parts); i++) {
      const std::size_t j = i % 3;
      const double steps = std::nearbyint((xyz[i] - q.offset[j]) / scale);
      // One step is left free at either end, so that best - 1 and best + 1 below stay within 32
      // bits. The negated form catches a NaN as well.
      if (!(steps >= INT32_MIN + 1.0 && steps <= INT32_MAX - 1.0)) {
        too_far[part] = static_cast<std::int64_t>(i);
        return;
      }
      // The step next to it where that comes closer, as the division rounds.
      std::int32_t best = static_cast<std::int32_t>(steps);
      double off = std::fabs(std::fma(best, scale, q.offset[j]) - xyz[i]);
      // Both neighbours are worked out before the loop starts, so a change of best inside it does
      // not shift the second one.
      for (std::int32_t k : { best - 1, best + 1 }) {
        const double o = std::fabs(std::fma(k, scale, q.offset[j]) - xyz[i]);
        if (o < off)
          off = o, best = k;
      }
      q.xyz[i] = best;
      change[part] = std::max(change[part], off);
    }
  });
  for (std::int64_t i : too_far)
    if (i >= 0)
      return mesh_error(title,
                        "point " + std::to_string(i / 3) + "'s "
                            + axis_name(static_cast<std::size_t>(i % 3))
                            + " is more than 2,147,483,647 steps of the scale from the smallest; "
                              "a larger scale fits it",
                        path);
  q.largest_change = *std::max_element(change.begin(), change.end());
  return q;
}

// Copies no ending zero and cuts a text longer than room; what is left of the field must already
// be zero.
void put_text(char *at, const char *text, std::size_t room)
{
  std::memcpy(at, text, std::min(room, std::strlen(text)));
}

// The whole 375-byte header of LAS 1.4. store_le moves its pointer past what it writes, so fields
// that follow one another need no new offset. The legacy counts are left at 0, as the point
// formats used here require, and check_header and check_facts accept that on reading.
std::string header_bytes(const mesh &m, const quantised &q, int format, std::size_t record)
{
  const std::size_t n = static_cast<std::size_t>(m.points.count());
  std::string h(375, '\0');
  char *p = &h[0];
  std::memcpy(p, "LASF", 4);
  char *o = p + 6;
  store_le<std::uint16_t>(o, 0x10); // global encoding: a coordinate system would be WKT
  p[24] = 1;
  p[25] = 4;
  put_text(p + 26, "xyzio", 32);
  put_text(p + 58, "xyzio", 32);
  o = p + 94;
  store_le<std::uint16_t>(o, 375);
  // The points start right after the header, as no variable-length records are written.
  store_le<std::uint32_t>(o, 375);
  store_le<std::uint32_t>(o, 0);
  p[104] = static_cast<char>(format);
  o = p + 105;
  store_le<std::uint16_t>(o, static_cast<std::uint16_t>(record));
  o = p + 131;
  for (std::size_t j = 0; j < 3; j++)
    store_le(o, q.scale[j]);
  for (std::size_t j = 0; j < 3; j++)
    store_le(o, q.offset[j]);
  // The bounds come from the stored integers, not from the mesh's points, so they are exactly what
  // a reader works out from the records. The largest goes before the smallest, as read_fixed
  // expects.
  for (std::size_t j = 0; j < 3; j++) {
    std::int32_t least = 0, most = 0;
    for (std::size_t i = 0; i < n; i++) {
      const std::int32_t v = q.xyz[3 * i + j];
      least = i == 0 ? v : std::min(least, v);
      most = i == 0 ? v : std::max(most, v);
    }
    store_le(o, std::fma(static_cast<double>(most), q.scale[j], q.offset[j]));
    store_le(o, std::fma(static_cast<double>(least), q.scale[j], q.offset[j]));
  }
  o = p + 247;
  store_le<std::uint64_t>(o, n);
  store_le<std::uint64_t>(o, n); // every point its first return
  return h;
}

// Bytes are spread by 257, so 200 becomes 51400 and reads back as 200. Any byte but 0 gives at
// least 257, above the 255 by which read_las tells 16-bit colours. Reals are held to 0 to 1 first:
// 0.5 gives 32768.
std::uint16_t wide_colour(colour_kind kind, double v)
{
  if (kind == colour_kind::reals)
    return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
  return static_cast<std::uint16_t>(257 * colour_byte(kind, v));
}

void records_bytes(const mesh &m, const quantised &q, std::size_t record, std::size_t first,
                   std::size_t last, std::string &out)
{
  char *o = append_room(out, (last - first) * record);
  // The fields that are not set below, such as intensity, classification and GPS time, are written
  // as 0.
  std::memset(o, 0, (last - first) * record);
  const bool colours = !m.colours.empty();
  const std::size_t channels = static_cast<std::size_t>(m.colours.channels());
  for (std::size_t i = first; i < last; i++, o += record) {
    char *p = o;
    for (std::size_t j = 0; j < 3; j++)
      store_le(p, q.xyz[3 * i + j]);
    // The low half of the byte is the return number and the high half the number of returns; this
    // agrees with the header, which counts each point as a first return.
    o[14] = 0x11; // return 1 of 1
    if (colours) {
      // Where layout_of puts the colours of format 7.
      p = o + 30;
      // Steps by the mesh's own number of channels but writes the first three.
      for (std::size_t k = 0; k < 3; k++)
        store_le(p, wide_colour(m.colours.kind, m.colours.values[channels * i + k]));
    }
  }
}

// The parts returned refer to the mesh and to q, not to copies of them, so the caller owns q and
// must keep both until the parts have been turned into bytes.
result<std::vector<mesh_part>> las_parts(const mesh_checks &check, const las_write_options &options,
                                         las_written *written, quantised &q)
{
  const mesh &m = check.m;
  if (status s = check.points(0, static_cast<std::size_t>(m.points.count())))
    return *s;
  // A given grid is used only when it reproduces each coordinate exactly; otherwise it is passed
  // over without an error and the points are quantised with options.scale.
  if (options.grid && grid_fits(m, *options.grid)) {
    q.xyz = options.grid->xyz;
    q.scale = options.grid->scale;
    q.offset = options.grid->offset;
  } else {
    result<quantised> made = quantise(m, options.scale, check.path);
    if (!made)
      return made.failure();
    q = std::move(made.value());
  }
  // Filled before anything is written, so it may be set even though the writing fails later. May
  // be null.
  if (written)
    *written = las_written{ q.largest_change, q.scale, q.offset };
  const int format = m.colours.empty() ? 6 : 7;
  const std::size_t record = static_cast<std::size_t>(format_size[format]);
  std::vector<mesh_part> parts{ fixed_part(header_bytes(m, q, format, record)) };
  mesh_part body;
  body.items = static_cast<std::size_t>(m.points.count());
  // Each range of points is made from m and q alone, with no need of the ranges before it.
  body.make = [&m, &q, record](std::size_t first, std::size_t last, std::string &out) -> status {
    records_bytes(m, q, record, first, last, out);
    return std::nullopt;
  };
  parts.push_back(std::move(body));
  return parts;
}

} // namespace

result<std::string> las_bytes(const mesh &m, const las_write_options &options,
                              const std::string &path, las_written *written)
{
  const mesh_checks check{ m, title, path, false };
  if (status s = check.colours())
    return *s;
  // Declared here because the parts read from it until text_in_parts is done.
  quantised q;
  result<std::vector<mesh_part>> parts = las_parts(check, options, written, q);
  if (!parts)
    return parts.failure();
  return text_in_parts(parts.value());
}

// Goes the same way as las_bytes up to the last step, where the parts go to the file at path
// instead of into one string.
status write_las(const mesh &m, const std::string &path, const las_write_options &options,
                 las_written *written)
{
  const mesh_checks check{ m, title, path, false };
  if (status s = check.colours())
    return s;
  quantised q;
  result<std::vector<mesh_part>> parts = las_parts(check, options, written, q);
  if (!parts)
    return parts.failure();
  return write_parts(path, title, parts.value());
}

} // namespace xyzio
