// Linked into the viewers and xyzkit of the sanitizer build only.  LeakSanitizer
// reports at exit, after the window system has unloaded Mesa's GLX
// or EGL library and its software driver; their allocations would then show as
// "<unknown module>" and could not be told from ours.  This dlclose, found
// before the C library's, leaves every library opened at run time mapped
// until exit, so that lsan.supp can name them.  (Opening Mesa's libraries
// at start instead cost every run a twentieth of a second, and most runs
// of xyzkit never draw.)
#include <dlfcn.h>

extern "C" int dlclose(void *)
{
  return 0;
}
