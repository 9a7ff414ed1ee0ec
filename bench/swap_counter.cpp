// Counts the frames a program shows: loaded with LD_PRELOAD, it stands in
// front of glXSwapBuffers, hands every call on to the real one and notes
// the time.  After SWAP_COUNTER_SKIP frames (default 20) it starts the
// clock, after SWAP_COUNTER_FRAMES more (default 200) it writes
// "FRAMES SECONDS FPS" to the file SWAP_COUNTER_OUT (default standard
// error) and ends the process.

#include <GL/glx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

static long counter_env(const char *name, long fallback)
{
  const char *text = std::getenv(name);
  return text != nullptr ? std::atol(text) : fallback;
}

static double counter_now()
{
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

static void counter_report(long frames, double seconds)
{
  const char *path = std::getenv("SWAP_COUNTER_OUT");
  std::FILE *out = path != nullptr ? std::fopen(path, "w") : stderr;
  if (out == nullptr)
    out = stderr;
  std::fprintf(out, "%ld %.6f %.3f\n", frames, seconds, frames / seconds);
  std::fclose(out);
  _exit(0);
}

extern "C" void glXSwapBuffers(Display *display, GLXDrawable drawable)
{
  using swap_function = void (*)(Display *, GLXDrawable);
  static swap_function real_swap =
      reinterpret_cast<swap_function>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  static const long skip = counter_env("SWAP_COUNTER_SKIP", 20);
  static const long frames = counter_env("SWAP_COUNTER_FRAMES", 200);
  static long shown = 0;
  static double start = 0.0;

  real_swap(display, drawable);
  shown++;
  if (shown == skip)
    start = counter_now();
  else if (shown == skip + frames)
    counter_report(frames, counter_now() - start);
}
