/*
 * Builds one HTML string from a scene. make_page fills the named places of the embedded markup,
 * and scene_block supplies the data among them, a JSON object put together by hand from the json_
 * helpers. Numbers and flags go in as text, while points, colours and corners are packed first,
 * partly on other threads, and go in as base64. The title passes through html_escaped or
 * json_string, according to where it lands. No state is kept between calls. thin_points alone
 * changes its scene, so a caller who wants fewer points runs it before make_page.
 */
#include "page/page_write.hpp"

#include "draw/scene_draw.hpp"
#include "draw/viewer_look.hpp"
#include "page/page_data.hpp"
#include "page/page_sources.hpp"

#include <cmath>
#include <cstdio>
#include <future>

// Each character is looked at once, so the ampersand of an entity just written is not escaped
// again. Both kinds of quote are replaced, so the result also fits a quoted attribute. The bytes
// of longer UTF-8 characters match no case and pass through unchanged.
std::string html_escaped(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out.push_back(c);
    }
  }
  return out;
}

std::string json_string(std::string_view text)
{
  std::string out = "\"";
  for (std::size_t k = 0; k < text.size(); k++) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    // U+2028 and U+2029 (E2 80 A8, E2 80 A9) end a line in older scripts.
    bool separator = c == 0xe2 && k + 2 < text.size()
                     && static_cast<unsigned char>(text[k + 1]) == 0x80
                     && (static_cast<unsigned char>(text[k + 2]) & 0xfe) == 0xa8;
    char escape[8];
    if (separator) {
      // The low bit of the third byte tells the two apart: A8 gives 2028 and A9 gives 2029. The
      // six characters and the ending null fit the buffer of 8.
      std::snprintf(escape, sizeof escape, "\\u%04x", 0x2028 + (text[k + 2] & 1));
      out += escape;
      // Passes the second and third bytes of the separator; the loop's own step passes the first.
      k += 2;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

void thin_points(scene &cloud, int max_points)
{
  const int point_num = cloud.point_num();
  // A limit of zero or less means no limit. Items refer to points by index, so dropping points
  // under them would leave the indices wrong.
  if (max_points <= 0 || cloud.faces.count() > 0 || cloud.lines.count() > 0
      || point_num <= max_points)
    return;
  const bool coloured = !cloud.rgb.empty();
  // Copying in place works because from is never below k, point_num being the larger number, so a
  // source point is read before it is overwritten. With 10 points and 4 to keep, points 0, 2, 5
  // and 7 stay. The long long keeps k * point_num from overflowing an int.
  for (long long k = 0; k < max_points; k++) {
    long long from = k * point_num / max_points;
    for (int axis = 0; axis < 3; axis++) {
      cloud.xyz[3 * k + axis] = cloud.xyz[3 * from + axis];
      if (coloured)
        cloud.rgb[3 * k + axis] = cloud.rgb[3 * from + axis];
    }
  }
  // The arrays shrink only after the copying, and both together, so that point k still has colour
  // k.
  cloud.xyz.resize(3 * static_cast<std::size_t>(max_points));
  if (coloured)
    cloud.rgb.resize(3 * static_cast<std::size_t>(max_points));
}

// JSON numbers: shortest text that reads back as the double; not-a-number
// and the infinities as null, which JSON has in their place.
static std::string json_number(double value)
{
  if (!std::isfinite(value))
    return "null";
  char text[32];
  // Tries one more digit each time until the text reads back as the same value: 1.2 fails as "1"
  // and passes as "1.2". Seventeen significant digits are enough for any finite double, so the
  // last try matches at the latest.
  for (int digits = 1; digits <= 17; digits++) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value)
      break;
  }
  return text;
}

static std::string json_triple(const double values[3])
{
  return "[" + json_number(values[0]) + "," + json_number(values[1]) + "," + json_number(values[2])
         + "]";
}

static std::string json_array(const packed_array &packed)
{
  // The base64 text needs no json_string, as its alphabet has no quote, backslash or angle
  // bracket.
  return "{\"count\":" + std::to_string(packed.count) + ",\"delta\":"
         + (packed.delta ? "true" : "false") + ",\"base64\":\"" + packed.base64 + "\"}";
}

// A colour as the bytes the framebuffer holds for it: the GL rounds its
// float times 255 to the nearest.
static std::string json_colour(const look_colour &c)
{
  // For example, 0.5 gives 127.5, which lround takes up to 128.
  auto byte = [](float v) { return std::to_string(std::lround(v * 255.0f)); };
  return "[" + byte(c.red) + "," + byte(c.green) + "," + byte(c.blue) + "]";
}

// A colour the shader takes as it is, as render's glColor3f gives it.
static std::string json_float_colour(const look_colour &c)
{
  return "[" + json_number(c.red) + "," + json_number(c.green) + "," + json_number(c.blue) + "]";
}

// The shaded look, and how far the points reach from the centre of the
// viewer's box: the page frames that sphere as render's shaded style does.
static std::string json_shaded_look(const scene &shown, int set_points)
{
  const float *l = shaded_look::light;
  // Written whatever options.shaded says, so the page holds the values of both looks. The point
  // size follows set_points, the count before thinning, while the radius is measured on the scene
  // as shown.
  return std::string("{\"light\":[") + json_number(l[0]) + "," + json_number(l[1]) + ","
         + json_number(l[2]) + "],\"ambient\":" + json_number(shaded_look::ambient)
         + ",\"diffuse\":" + json_number(shaded_look::diffuse)
         + ",\"highlight\":" + json_number(shaded_look::highlight) + ",\"shininess\":"
         + json_number(shaded_look::shininess) + ",\"face\":" + json_float_colour(shaded_look::face)
         + ",\"line\":" + json_float_colour(shaded_look::line)
         + ",\"lineWidth\":" + json_number(shaded_look::line_width)
         + ",\"pointSize\":" + json_number(shaded_point_size(set_points))
         + ",\"margin\":" + json_number(shaded_look::margin)
         + ",\"radius\":" + json_number(scene_radius(shown)) + "}";
}

static std::string json_bytes(const rgb_colour &c)
{
  return "[" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue)
         + "]";
}

static std::string json_look(const scene &shown, const page_options &options, int set_points)
{
  GLfloat large = options.faces ? viewer_look::faces_large_point : viewer_look::lines_large_point;
  const picture_look &asked = options.look;
  // The look's own sizes and the asked ones go in side by side, with no choice made between them
  // here. A model colour that was not given becomes null, which keeps it apart from black.
  return std::string("{\"colours\":{") + "\"background\":" + json_bytes(asked.background)
         + ",\"face\":" + json_colour(viewer_look::face) + ",\"outline\":"
         + json_colour(viewer_look::outline) + ",\"line\":" + json_colour(viewer_look::line)
         + ",\"point\":" + json_colour(viewer_look::point) + "}"
         + ",\"facesLineWidth\":" + json_number(viewer_look::faces_line_width)
         + ",\"linesLineWidth\":" + json_number(viewer_look::lines_line_width)
         + ",\"pointSize\":" + json_number(viewer_point_size(set_points, large)) + ",\"smooth\":"
         + (options.faces ? "true" : "false") + ",\"shaded\":" + json_shaded_look(shown, set_points)
         + ",\"orthoHalf\":" + json_number(viewer_look::ortho_half)
         + ",\"depthHalf\":" + json_number(viewer_look::depth_half) + ",\"model\":"
         + (asked.model ? json_bytes(*asked.model) : "null") + ",\"askedPointSize\":"
         + json_number(asked.point_size) + ",\"askedLineWidth\":" + json_number(asked.line_width)
         + ",\"wholeTurn\":" + (asked.whole_turn ? "true" : "false") + "}";
}

// The items as the number of corners of each, and the corners in a row.
static const xyzio::index_list &items_of(const scene &shown)
{
  // Any drawing other than lines gives the faces, even if that list is empty.
  return shown.how == drawing::lines ? shown.lines : shown.faces;
}

static std::vector<std::int32_t> item_sizes(const xyzio::index_list &items)
{
  // The pointer list holds one offset more than there are items: offsets 0, 3, 7 mean two items,
  // of 3 and 4 corners.
  std::vector<std::int32_t> sizes(items.count());
  for (int item = 0; item < items.count(); item++)
    sizes[item] = items.pointer[item + 1] - items.pointer[item];
  return sizes;
}

static packed_array item_corners(const xyzio::index_list &items)
{
  // Corners stored past the last offset belong to no item and are left out. The pointer list must
  // hold at least one offset, even with no items, since back() needs an element.
  std::vector<std::int32_t> data(items.data.begin(), items.data.begin() + items.pointer.back());
  return pack_ints(data, true);
}

// The items, and the lines of a set of faces, which the shaded look
// draws beside them.
struct packed_scene {
  packed_array xyz, rgb, sizes, corners;
  // Taken from an empty list unless the scene is drawn as faces.
  packed_array line_sizes, line_corners;
};

// The points' colours, a number a point: red, green and blue in its
// first three bytes.
static packed_array point_colours(const std::vector<unsigned char> &rgb)
{
  // Red is the lowest byte, so the bytes 1, 2, 3 give 1 + 512 + 196608 = 197121. Three bytes never
  // reach the sign bit. A scene without colours gives an empty array.
  std::vector<std::int32_t> packed(rgb.size() / 3);
  for (std::size_t k = 0; k < packed.size(); k++)
    packed[k] = static_cast<std::int32_t>(rgb[3 * k] | rgb[3 * k + 1] << 8 | rgb[3 * k + 2] << 16);
  return pack_ints(packed, false);
}

// The large arrays deflated at the same time.
static packed_scene pack_scene(const scene &shown)
{
  const xyzio::index_list &items = items_of(shown);
  // The tasks hold references to the scene, not copies, so it must not change until they end. A
  // future from std::async waits in its destructor, so the references stay valid even if an
  // exception leaves this function early.
  auto xyz = std::async(std::launch::async, [&shown] { return pack_floats(shown.xyz); });
  auto corners = std::async(std::launch::async, [&items] { return item_corners(items); });
  auto rgb = std::async(std::launch::async, [&shown] { return point_colours(shown.rgb); });
  const xyzio::index_list no_lines;
  // When lines are what is drawn, items already holds them, and an empty list here avoids packing
  // them twice. no_lines is a named object because the reference must outlive this statement.
  const xyzio::index_list &lines = shown.how == drawing::faces ? shown.lines : no_lines;
  packed_scene packed;
  packed.sizes = pack_ints(item_sizes(items), false);
  packed.line_sizes = pack_ints(item_sizes(lines), false);
  packed.line_corners = item_corners(lines);
  // get() waits for the task and throws again here whatever the task threw.
  packed.xyz = xyz.get();
  packed.corners = corners.get();
  packed.rgb = rgb.get();
  return packed;
}

static std::string json_camera(const camera &eye)
{
  return "{\"azimuth\":" + json_number(eye.azimuth) + ",\"elevation\":" + json_number(eye.elevation)
         + ",\"up\":{\"axis\":" + std::to_string(eye.up.axis)
         + ",\"sign\":" + std::to_string(eye.up.sign) + "}}";
}

static std::string scene_block(const scene &shown, int set_points, const page_options &options)
{
  packed_scene packed = pack_scene(shown);
  std::string kind = options.faces ? "faces" : "lines";
  std::string note;
  // Equal counts leave the note empty, and it is then written as null.
  if (shown.point_num() < set_points)
    note = "Showing " + std::to_string(shown.point_num()) + " of the " + std::to_string(set_points)
           + " points, evenly spread (--max-points).";
  // A width of 0 gives null whatever the height is.
  std::string size = options.width > 0 ? "[" + std::to_string(options.width) + ","
                                             + std::to_string(options.height) + "]"
                                       : "null";
  // The points are counted before thinning, but the items as shown. The split key is left out
  // altogether when the scene has no split, rather than written as an empty array.
  return "{\"title\":" + json_string(options.title) + ",\"kind\":\"" + kind + "\""
         + ",\"angles\":" + json_triple(options.angles) + ",\"camera\":" + json_camera(options.eye)
         + ",\"zoom\":" + json_number(options.look.zoom) + ",\"still\":"
         + (options.still ? "true" : "false") + ",\"speed\":" + json_number(options.speed)
         + ",\"size\":" + size + ",\"style\":\"" + (options.shaded ? "shaded" : "viewer") + "\""
         + ",\"coloursInViewer\":" + (options.colours_in_viewer ? "true" : "false")
         + ",\"counts\":{\"points\":" + std::to_string(set_points) + ",\"" + kind
         + "\":" + std::to_string(items_of(shown).count()) + "}"
         + ",\"bounds\":{\"min\":" + json_triple(shown.box.min)
         + ",\"max\":" + json_triple(shown.box.max) + ",\"range\":" + json_triple(shown.box.range)
         + "},\"note\":" + (note.empty() ? "null" : json_string(note)) + ",\"look\":"
         + json_look(shown, options, set_points) + ",\"xyz\":" + json_array(packed.xyz)
         + ",\"rgb\":" + json_array(packed.rgb) + ",\"sizes\":" + json_array(packed.sizes)
         + ",\"corners\":" + json_array(packed.corners) + ",\"lineSizes\":"
         + json_array(packed.line_sizes) + ",\"lineCorners\":" + json_array(packed.line_corners)
         + (shown.split.empty() ? "" : ",\"split\":" + json_array(pack_ints(shown.split, true)))
         + "}";
}

static std::string sha256_source(std::string_view hex)
{
  // A policy names a digest in base64 of its raw bytes, so the hex text is decoded first. The
  // browser hashes the exact content of the element, so a single added space or newline in the
  // page would make the digest fail to match.
  return "'sha256-" + base64_encode(bytes_of_hex(hex)) + "'";
}

// Only the page's own script and style run; nothing may be fetched,
// framed, submitted or loaded.
static std::string policy()
{
  // base-uri and form-action do not fall back to default-src, so each has to be named.
  return "default-src 'none'; script-src " + sha256_source(page_sources::script_sha256_hex)
         + "; style-src " + sha256_source(page_sources::style_sha256_hex)
         + "; base-uri 'none'; form-action 'none'";
}

std::string make_page(const scene &shown, int set_points, const page_options &options)
{
  // The title is escaped twice over from the same source, for markup here and for JSON inside
  // scene_block. Style and script go in unchanged, as their digests require.
  const std::pair<std::string_view, std::string> fills[] = {
    { "{{policy}}", policy() },
    { "{{title}}", html_escaped(options.title) },
    { "{{style}}", std::string(page_sources::style) },
    { "{{scene}}", scene_block(shown, set_points, options) },
    { "{{script}}", std::string(page_sources::script) },
  };
  // One pass over the markup, so that nothing filled in is read again.
  std::string page;
  // rest is the markup not yet copied. Each round removes a whole place name or two braces, so the
  // loop ends.
  std::string_view rest = page_sources::markup;
  while (!rest.empty()) {
    std::size_t open = rest.find("{{");
    if (open == std::string_view::npos)
      break;
    page.append(rest.substr(0, open));
    rest.remove_prefix(open);
    bool filled = false;
    for (const auto &[name, text] : fills)
      if (rest.substr(0, name.size()) == name) {
        page += text;
        rest.remove_prefix(name.size());
        filled = true;
        break;
      }
    // Double braces that begin no known name are kept as ordinary text.
    if (!filled) {
      page += "{{";
      rest.remove_prefix(2);
    }
  }
  // What follows the last double brace, or the whole markup if it has none.
  page.append(rest);
  return page;
}
