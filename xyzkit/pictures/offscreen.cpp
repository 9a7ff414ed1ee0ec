/*
 * Opens an EGL display, makes an OpenGL context current on it, binds a framebuffer and later reads
 * the drawn rows back. The steps run in that order because the framebuffer calls need a current
 * context, and the first failure ends them with a message; whatever was opened by then stays owned
 * by the offscreen, whose destructors undo it. A process-wide flag, left_to_exit, turns those
 * destructors and the thread release into no-ops. Drawing and reading use separate bindings, which
 * differ when the framebuffer is multisampled.
 */
#define GL_GLEXT_PROTOTYPES
#include "pictures/offscreen.hpp"

#include <EGL/eglext.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Nothing here sets it back to false, so once set it holds for the rest of the process.
bool left_to_exit = false;

} // namespace

void leave_egl_to_exit()
{
  left_to_exit = true;
}

// Needed in a thread that used a context beside another one, as the display's destructor releases
// only the thread it runs in.
void release_egl_thread()
{
  if (!left_to_exit)
    eglReleaseThread();
}

egl_display::~egl_display()
{
  if (left_to_exit)
    return;
  eglTerminate(display_);
  eglReleaseThread();
}

egl_context::~egl_context()
{
  if (left_to_exit)
    return;
  // EGL puts off destroying a context that is still current, so it is unbound first; this works on
  // the calling thread's binding, so destroy it in the thread that uses it.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
}

// Leaves t.fbo bound for both drawing and reading, since GL_FRAMEBUFFER sets both. A samples of 0
// gives plain storage; without depth, t.depth stays 0, which remove relies on.
void framebuffer::make(target &t, int width, int height, int samples, bool depth)
{
  glGenRenderbuffers(1, &t.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  if (depth) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  }
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
  if (depth)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
}

void framebuffer::remove(target &t)
{
  // An fbo of 0 means the target was not made, as read_ is with one sample a pixel.
  if (t.fbo == 0)
    return;
  glDeleteFramebuffers(1, &t.fbo);
  if (t.depth != 0)
    glDeleteRenderbuffers(1, &t.depth);
  glDeleteRenderbuffers(1, &t.colour);
}

framebuffer::framebuffer(int width, int height, int samples)
{
  if (samples > 1)
    make(read_, width, height, 0, false);
  make(drawn_, width, height, samples > 1 ? samples : 0, true);
  // Each make has bound its own object to both targets, so the final bindings come last: with 4
  // samples drawn_ is drawn and read_ read, with 1 sample drawn_ serves both.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn_.fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_.fbo != 0 ? read_.fbo : drawn_.fbo);
}

framebuffer::~framebuffer()
{
  if (left_to_exit)
    return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  remove(drawn_);
  remove(read_);
}

// Checks what is bound now rather than drawn_ and read_, so call it while this framebuffer is
// still bound.
bool framebuffer::complete() const
{
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE
         && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

int most_samples()
{
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // Raised to at least 1, so that open_target accepts one sample a pixel even where the renderer
  // reports 0.
  return most > 1 ? most : 1;
}

// True when the space-separated list names the extension.
static bool has_extension(const char *list, std::string_view name)
{
  // eglQueryString gives null on failure, for instance where EGL has no client extensions to list.
  if (list == nullptr)
    return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    // Whole words are compared, so a longer name that merely begins with this one does not match.
    // For the last word end is npos, and substr takes the rest.
    if (rest.substr(0, end) == name)
      return true;
    if (end == std::string_view::npos)
      break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

static xyzio::error missing(const std::string &what)
{
  return xyzkit::refusal("cannot render: " + what);
}

static xyzio::status open_display(offscreen &out)
{
  const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client, "EGL_MESA_platform_surfaceless"))
    return missing("EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)");
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_display == nullptr)
    return missing("EGL lacks eglGetPlatformDisplayEXT");
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY)
    return missing("no EGL device on the surfaceless platform");
  EGLint major = 0, minor = 0;
  if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    return missing("the surfaceless EGL display does not initialise (no EGL device)");
  // Owned only once initialised: the returns above leave out.display empty, and nothing is
  // terminated.
  out.display = std::make_unique<egl_display>(display);
  return std::nullopt;
}

static xyzio::status open_context(EGLDisplay display, offscreen &out)
{
  const char *extensions = eglQueryString(display, EGL_EXTENSIONS);
  for (const char *needed :
       { "EGL_KHR_no_config_context", "EGL_KHR_surfaceless_context", "EGL_KHR_create_context" })
    if (!has_extension(extensions, needed))
      return missing(std::string("the EGL display lacks ") + needed);
  // The bound API is kept per thread and starts as OpenGL ES, so it is set before each context is
  // created.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    return missing("EGL offers no desktop OpenGL");
  // The drawing uses the matrix stack and glColor, which a core profile lacks.
  const EGLint attributes[] = { EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR,
                                EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT_KHR, EGL_NONE };
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT)
    return missing("no OpenGL compatibility context from EGL");
  // Stored before it is made current, so that a failure below still has the context destroyed with
  // out.
  out.context = std::make_unique<egl_context>(display, context);
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    return missing("the OpenGL context cannot be made current without a surface");
  return std::nullopt;
}

static xyzio::status open_target(int width, int height, int samples, offscreen &out)
{
  GLint largest = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  // Checked before any storage is asked for: with a limit of 16384, a width of 20000 is refused
  // here by name.
  if (width > largest || height > largest)
    return missing("the picture is larger than the renderer's " + std::to_string(largest)
                   + " pixels a side");
  if (samples > most_samples())
    return missing("the renderer offers at most " + std::to_string(most_samples())
                   + " samples a pixel");
  out.target = std::make_unique<framebuffer>(width, height, samples);
  if (!out.target->complete())
    return missing("no framebuffer object of colour and depth renderbuffers");
  return std::nullopt;
}

xyzio::status open_offscreen(int width, int height, offscreen &out, int samples)
{
  if (xyzio::status failed = open_display(out))
    return failed;
  if (xyzio::status failed = open_context(out.display->get(), out))
    return failed;
  return open_target(width, height, samples, out);
}

// out.display stays empty, so destroying out leaves the shared display running.
xyzio::status open_offscreen_beside(const offscreen &first, int width, int height, offscreen &out,
                                    int samples)
{
  if (xyzio::status failed = open_context(first.display->get(), out))
    return failed;
  return open_target(width, height, samples, out);
}

// A multisampled framebuffer (one bound for drawing, another for
// reading) resolved into its plain colour renderbuffer, rows first to
// first + count - 1.
static void resolve_rows(int width, int first, int count)
{
  GLint drawn = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  // One object bound for both means a single sample a pixel: its pixels can be read as they are.
  if (drawn == read)
    return;
  // The roles are swapped for the blit, which reads the samples and writes the plain colour, then
  // put back so that drawing can go on. An enabled scissor test clips the blit too, so its box
  // must cover these rows.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(read));
  glBlitFramebuffer(0, first, width, first + count, 0, first, width, first + count,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
}

rgb_image read_picture(int width, int height, bool alpha)
{
  return read_rows(width, 0, height, alpha);
}

rgb_image read_rows(int width, int first, int count, bool alpha)
{
  rgb_image image;
  image.width = width;
  image.height = count;
  image.channels = alpha ? 4 : 3;
  std::size_t row = static_cast<std::size_t>(width) * image.channels;
  std::vector<unsigned char> bottom_up(row * count);
  resolve_rows(width, first, count);
  // With the default alignment of 4, rows would be padded: 5 RGB pixels take 15 bytes but would be
  // written 16 apart, past the end of bottom_up.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, first, width, count, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
               bottom_up.data());
  image.rgb.resize(bottom_up.size());
  // OpenGL gives the bottom row first: with count 3, picture row 0 is copied from row 2.
  for (int y = 0; y < count; y++)
    std::memcpy(image.rgb.data() + row * y, bottom_up.data() + row * (count - 1 - y), row);
  return image;
}
