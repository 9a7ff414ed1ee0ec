#define GL_GLEXT_PROTOTYPES
#include "draw/scene_draw_buffers.hpp"

#include "draw/viewer_look.hpp"

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>

namespace {

using reference = std::uint32_t;

// Each face as the fan GL_POLYGON is drawn as, with the corners of each
// triangle in the order Mesa gives them (the first corner last), so that
// the depths, and the pixels where an outline meets its face, are the
// same as those of the viewers' calls; or the triangles the faces were
// split into, when given.
void fan_triangles(const scene_arrays &s, std::vector<reference> &out)
{
  if (s.split != nullptr) {
    out.insert(out.end(), s.split, s.split + 3 * static_cast<std::size_t>(s.split_num));
    return;
  }
  for (int face = 0; face < s.face_num; face++) {
    const int *c = s.face_data + s.face_pointer[face];
    int n = s.face_pointer[face + 1] - s.face_pointer[face];
    for (int i = 1; i + 1 < n; i++)
      out.insert(out.end(), { reference(c[i]), reference(c[i + 1]), reference(c[0]) });
  }
}

// Each edge of the faces once, as the first face that has it gives it: a
// closed strip of n corners is its n segments (a face of one corner gives
// the one segment of no length its strip draws).  The outlines are all of
// one colour, so a pixel ends blue when any of them comes nearer than the
// faces there, in whatever order: an edge two faces share need be drawn
// only once.  Each edge is looked for among those already kept at its
// lower end.
void edge_segments(const scene_arrays &s, std::vector<reference> &out)
{
  std::vector<int> start(static_cast<std::size_t>(s.point_num) + 1, 0);
  auto for_each_edge = [&s](auto &&visit) {
    for (int face = 0; face < s.face_num; face++) {
      const int *c = s.face_data + s.face_pointer[face];
      int n = s.face_pointer[face + 1] - s.face_pointer[face];
      for (int i = 0; i < n; i++)
        visit(c[i], c[(i + 1) % n]);
    }
  };
  for_each_edge([&start](int a, int b) { start[std::min(a, b) + 1]++; });
  for (int k = 0; k < s.point_num; k++)
    start[k + 1] += start[k];
  std::vector<int> kept_ends(static_cast<std::size_t>(start[s.point_num]));
  std::vector<int> kept(static_cast<std::size_t>(s.point_num), 0);
  for_each_edge([&](int a, int b) {
    int low = std::min(a, b);
    int high = std::max(a, b);
    int *ends = kept_ends.data() + start[low];
    if (std::find(ends, ends + kept[low], high) != ends + kept[low])
      return;
    ends[kept[low]++] = high;
    out.insert(out.end(), { reference(a), reference(b) });
  });
}

void line_segments(const scene_arrays &s, std::vector<reference> &out)
{
  for (int line = 0; line < s.line_num; line++)
    for (int j = s.line_pointer[line]; j + 1 < s.line_pointer[line + 1]; j++)
      out.insert(out.end(), { reference(s.line_data[j]), reference(s.line_data[j + 1]) });
}

void every_point(const scene_arrays &s, std::vector<reference> &out)
{
  for (int k = 0; k < s.point_num; k++)
    out.push_back(reference(k));
}

void loose_points(const scene_arrays &s, std::vector<reference> &out)
{
  std::vector<bool> used(s.point_num, false);
  for (int j = 0; j < s.face_pointer[s.face_num]; j++)
    used[s.face_data[j]] = true;
  for (int j = 0; j < s.line_pointer[s.line_num]; j++)
    used[s.line_data[j]] = true;
  for (int k = 0; k < s.point_num; k++)
    if (!used[k])
      out.push_back(reference(k));
}

GLuint filled_buffer(GLenum target, const void *data, std::size_t bytes)
{
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  glBindBuffer(target, 0);
  return buffer;
}

} // namespace

scene_references::range &scene_references::of(unsigned part)
{
  switch (part) {
  case part_faces:
    return faces;
  case part_outlines:
    return outlines;
  case part_lines:
    return lines;
  case part_points:
    return points;
  default:
    return loose;
  }
}

const scene_references::range *scene_references::find(unsigned part) const
{
  if ((parts & part) == 0)
    return nullptr;
  return &const_cast<scene_references *>(this)->of(part);
}

scene_references make_references(const scene_arrays &scene, unsigned parts)
{
  struct maker {
    unsigned part;
    GLenum mode;
    void (*make)(const scene_arrays &, std::vector<reference> &);
  };
  const maker makers[] = {
    { part_faces, GL_TRIANGLES, fan_triangles },    { part_outlines, GL_LINES, edge_segments },
    { part_lines, GL_LINES, line_segments },        { part_points, GL_POINTS, every_point },
    { part_loose_points, GL_POINTS, loose_points },
  };
  scene_references out;
  out.parts = parts;
  for (const maker &m : makers) {
    if ((parts & m.part) == 0)
      continue;
    scene_references::range &r = out.of(m.part);
    r.first = out.all.size();
    m.make(scene, out.all);
    r.count = out.all.size() - r.first;
    r.mode = m.mode;
  }
  return out;
}

scene_buffers::scene_buffers(const scene_arrays &scene, unsigned parts)
    : scene_buffers(scene, make_references(scene, parts))
{
}

scene_buffers::scene_buffers(const scene_arrays &scene, const scene_references &references)
{
  std::size_t points = static_cast<std::size_t>(scene.point_num);
  vertices_ = filled_buffer(GL_ARRAY_BUFFER, scene.xyz, points * 3 * sizeof(float));
  if (scene.rgb != nullptr)
    colours_ = filled_buffer(GL_ARRAY_BUFFER, scene.rgb, points * 3);
  if (scene.normals != nullptr)
    normals_ = filled_buffer(GL_ARRAY_BUFFER, scene.normals, points * 3 * sizeof(float));
  glGenBuffers(1, &references_);
  set_references(references);
}

scene_buffers::scene_buffers(const scene_buffers &points, const scene_references &references)
    : vertices_(points.vertices_), colours_(points.colours_), normals_(points.normals_),
      own_points_(false)
{
  glGenBuffers(1, &references_);
  set_references(references);
}

void scene_buffers::set_references(const scene_references &references)
{
  ranges_.parts = references.parts;
  ranges_.faces = references.faces;
  ranges_.outlines = references.outlines;
  ranges_.lines = references.lines;
  ranges_.points = references.points;
  ranges_.loose = references.loose;
  // The store is kept while the references fit in it, rather than a new
  // one taken for each frame.
  std::size_t bytes = references.all.size() * sizeof(reference);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, references_);
  if (bytes > stored_ || stored_ == 0) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), references.all.data(),
                 GL_DYNAMIC_DRAW);
    stored_ = bytes;
  } else if (bytes > 0) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                    references.all.data());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

scene_buffers::~scene_buffers()
{
  const GLuint buffers[4] = { references_, vertices_, colours_, normals_ };
  glDeleteBuffers(own_points_ ? 4 : 1, buffers);
}

void scene_buffers::draw(unsigned part, bool coloured) const
{
  const scene_references::range *r = ranges_.find(part);
  if (r == nullptr || r->count == 0)
    return;
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glEnableClientState(GL_VERTEX_ARRAY);
  bool with_colours = coloured && colours_ != 0;
  if (with_colours) {
    glBindBuffer(GL_ARRAY_BUFFER, colours_);
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, nullptr);
    glEnableClientState(GL_COLOR_ARRAY);
  }
  const bool with_normals = part == part_faces && normals_ != 0;
  if (with_normals) {
    glBindBuffer(GL_ARRAY_BUFFER, normals_);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, references_);
  // In pieces of a whole number of items when the work queued is bounded:
  // each piece finished before the next is given.
  std::size_t n = r->mode == GL_TRIANGLES ? 3 : r->mode == GL_LINES ? 2 : 1;
  std::size_t step = queued_ == 0 ? r->count : std::max(n, queued_ / n * n);
  for (std::size_t at = 0; at < r->count; at += step) {
    glDrawElements(r->mode, static_cast<GLsizei>(std::min(step, r->count - at)), GL_UNSIGNED_INT,
                   reinterpret_cast<const void *>((r->first + at) * sizeof(reference)));
    if (queued_ != 0)
      glFinish();
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (with_colours)
    glDisableClientState(GL_COLOR_ARRAY);
  if (with_normals)
    glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

namespace {

const char *const vertex_text = R"(#version 120
varying vec3 eye_position;
varying vec3 eye_normal;
void main()
{
  eye_position = (gl_ModelViewMatrix * gl_Vertex).xyz;
  eye_normal = gl_NormalMatrix * gl_Normal;
  gl_FrontColor = gl_Color;
  gl_BackColor = gl_Color;
  gl_Position = ftransform();
}
)";

// The face's normal from the change of the eye position across the pixel,
// or the points' normals between the corners (by_normals), turned towards
// the eye; the light and its weights are shaded_look's, set once the
// program is linked.
const char *const fragment_text = R"(#version 120
uniform vec3 light;
uniform float ambient;
uniform float diffuse;
uniform float highlight;
uniform float shininess;
uniform bool by_normals;
varying vec3 eye_position;
varying vec3 eye_normal;
void main()
{
  vec3 normal = by_normals ? normalize(eye_normal)
                           : normalize(cross(dFdx(eye_position), dFdy(eye_position)));
  if (normal.z < 0.0)
    normal = -normal;
  vec3 towards = normalize(light);
  float lit_side = max(dot(normal, towards), 0.0);
  float shine = pow(max(dot(normal, normalize(towards + vec3(0.0, 0.0, 1.0))), 0.0), shininess);
  vec3 lit = gl_Color.rgb * (ambient + diffuse * lit_side) + vec3(highlight * shine);
  gl_FragColor = vec4(min(lit, vec3(1.0)), gl_Color.a);
}
)";

void set_look(GLuint program)
{
  glUseProgram(program);
  const float *l = shaded_look::light;
  glUniform3f(glGetUniformLocation(program, "light"), l[0], l[1], l[2]);
  glUniform1f(glGetUniformLocation(program, "ambient"), shaded_look::ambient);
  glUniform1f(glGetUniformLocation(program, "diffuse"), shaded_look::diffuse);
  glUniform1f(glGetUniformLocation(program, "highlight"), shaded_look::highlight);
  glUniform1f(glGetUniformLocation(program, "shininess"), shaded_look::shininess);
  glUseProgram(0);
}

GLuint compiled(GLenum kind, const char *text, std::vector<char> &log)
{
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE)
    return shader;
  log.assign(1024, '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  glDeleteShader(shader);
  return 0;
}

} // namespace

shaded_light::shaded_light()
{
  GLuint vertex = compiled(GL_VERTEX_SHADER, vertex_text, log_);
  GLuint fragment = vertex != 0 ? compiled(GL_FRAGMENT_SHADER, fragment_text, log_) : 0;
  if (fragment == 0) {
    glDeleteShader(vertex);
    return;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    log_.assign(1024, '\0');
    glGetProgramInfoLog(program_, static_cast<GLsizei>(log_.size()), nullptr, log_.data());
    glDeleteProgram(program_);
    program_ = 0;
    return;
  }
  set_look(program_);
}

shaded_light::~shaded_light()
{
  if (program_ != 0)
    glDeleteProgram(program_);
}

void shaded_light::use(bool by_normals) const
{
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "by_normals"), by_normals ? 1 : 0);
}

void shaded_light::stop()
{
  glUseProgram(0);
}
