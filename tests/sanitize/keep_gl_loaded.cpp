// Linked into the viewers and xyzkit of the sanitizer build only.  LeakSanitizer
// reports at exit, after the window system has unloaded Mesa's GLX
// or EGL library and its software driver; their allocations would then show as
// "<unknown module>" and could not be told from ours.  Opening them once
// more with RTLD_NODELETE keeps them mapped, so that lsan.supp can name
// them.  A library that is missing is simply not kept.
#include <dlfcn.h>

__attribute__((constructor)) static void keep_gl_loaded()
{
  static const char *const libraries[] = { "libGLX_mesa.so.0", "libEGL_mesa.so.0",
                                           SPIN_DRI_DIR "/swrast_dri.so",
                                           SPIN_DRI_DIR "/kms_swrast_dri.so" };
  for (const char *library : libraries)
    dlopen(library, RTLD_LAZY | RTLD_NODELETE);
}
