// Rendering without a window system: an OpenGL compatibility context from
// EGL on Mesa's surfaceless platform, drawing into a framebuffer object
// with colour and depth renderbuffers, and reading the picture back.
#ifndef XYZKIT_OFFSCREEN_HPP
#define XYZKIT_OFFSCREEN_HPP

#include "base/refusal.hpp"
#include "pictures/rgb_image.hpp"

#include <EGL/egl.h>
#include <GL/gl.h>

#include <memory>

// From now on, the display, contexts and framebuffers are left as they
// are when destroyed, for the process's exit to take: in a process that
// ends by _exit once its picture is made (render's child), where Mesa,
// after an allocation failed inside it, may hang in eglTerminate.
void leave_egl_to_exit();

// The calling thread's EGL state released, unless left to the exit.
void release_egl_thread();

// The surfaceless EGL display, initialised; terminated when destroyed.
class egl_display {
public:
  explicit egl_display(EGLDisplay display) : display_(display) {}
  egl_display(const egl_display &) = delete;
  egl_display &operator=(const egl_display &) = delete;
  ~egl_display();
  EGLDisplay get() const { return display_; }

private:
  EGLDisplay display_;
};

// A context without a config, current without a surface; released and
// destroyed when destroyed.
class egl_context {
public:
  egl_context(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  egl_context(const egl_context &) = delete;
  egl_context &operator=(const egl_context &) = delete;
  ~egl_context();

private:
  EGLDisplay display_;
  EGLContext context_;
};

// A bound framebuffer object of width x height with an RGBA8 colour and a
// 24-bit depth renderbuffer; deleted when destroyed (the context still
// current).  With more than one sample a pixel, the drawing goes into a
// multisampled pair of renderbuffers, bound for drawing, and the picture
// is read from a plain colour renderbuffer, bound for reading, that
// read_rows resolves it into.
class framebuffer {
public:
  framebuffer(int width, int height, int samples = 1);
  framebuffer(const framebuffer &) = delete;
  framebuffer &operator=(const framebuffer &) = delete;
  ~framebuffer();
  bool complete() const;

private:
  struct target {
    GLuint fbo = 0;
    GLuint colour = 0;
    GLuint depth = 0;
  };
  static void make(target &t, int width, int height, int samples, bool depth);
  static void remove(target &t);
  target drawn_;
  target read_; // its fbo 0: the drawn one is read
};

// The most samples a pixel the renderer's framebuffers hold.
int most_samples();

// Display, context and framebuffer, torn down in the reverse order (a
// context beside another one holds no display of its own).
struct offscreen {
  std::unique_ptr<egl_display> display;
  std::unique_ptr<egl_context> context;
  std::unique_ptr<framebuffer> target;
};

// Opens the display, makes a compatibility context current and binds a
// width x height framebuffer of samples a pixel (1: none, up to
// most_samples()); the failure names what is missing.
xyzio::status open_offscreen(int width, int height, offscreen &out, int samples = 1);

// One more context with its framebuffer, current in the calling thread,
// on the display of first, which must outlive it.
xyzio::status open_offscreen_beside(const offscreen &first, int width, int height, offscreen &out,
                                    int samples = 1);

// The framebuffer's pixels after the drawing, the top row first, with
// their alpha when asked.
rgb_image read_picture(int width, int height, bool alpha = false);

// Rows first to first + count - 1 of the framebuffer, counted from the
// bottom as OpenGL counts them, as a picture count rows high, the top row
// first; a multisampled framebuffer's rows are resolved first.
rgb_image read_rows(int width, int first, int count, bool alpha);

#endif
