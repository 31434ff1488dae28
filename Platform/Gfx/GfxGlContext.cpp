// OpenGL contexts for the executor: EGL on Mesa's surfaceless platform
// (headless, no display needed) or the GL context of a window from the
// window layer. A process may hold several; the executor makes its own
// current before it calls GL.
#include "Platform/Gfx/GfxGlPrivate.h"

#include "Base/rtl/Log.h"
#include "Platform/Window/PlatWindow.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Makes, switches and destroys the contexts the executor draws with, putting an EGL context
// without surfaces and a window's own context behind one class. Create picks the branch, leaves
// the new context current and hands over ownership, or returns null with a reason. MakeCurrent
// then has to come before GL calls, and the destructor gives back what Create took. Headless
// contexts share one EGL display, opened on first demand, while s_current notes the context or
// window last bound here.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

EGLDisplay s_display = EGL_NO_DISPLAY;
bool s_displayTried = false;
// Kept from the failed attempt so that later callers get the same reason without asking EGL again.
std::string s_displayWhy;
const void* s_current = nullptr;   // the context made current last (EGL context or window)

EGLDisplay SurfacelessDisplay(std::string* why) {
    if (s_displayTried) {
        if (s_display == EGL_NO_DISPLAY && why) *why = s_displayWhy;
        return s_display;
    }
    // Set before the attempt, so a failure is final for the process: the display is probed, and an
    // error logged, once.
    s_displayTried = true;
    // Asked without a display, EGL lists its client extensions. It may answer null, hence the test
    // before strstr.
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ext || !strstr(ext, "EGL_MESA_platform_surfaceless")) {
        s_displayWhy = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless missing)";
    } else {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay d = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                          : EGL_NO_DISPLAY;
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
            s_displayWhy = "EGL surfaceless display did not initialise (error 0x" +
                           std::to_string(eglGetError()) + ")";
        else if (!eglBindAPI(EGL_OPENGL_API))
            s_displayWhy = "EGL cannot bind the OpenGL API";
        else
            s_display = d;
    }
    if (s_display == EGL_NO_DISPLAY) {
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: %s.", s_displayWhy.c_str());
        if (why) *why = s_displayWhy;
    }
    return s_display;
}

}  // namespace

std::unique_ptr<GfxGlContext> GfxGlContext::Create(GfxExecution execution, int width, int height, std::string* why,
                                                   PlatWindow* window) {
    std::unique_ptr<GfxGlContext> c(new GfxGlContext);
    if (execution == GfxExecution::Window) {
        // A window passed in stays the caller's: m_ownsWindow is set just for a window made below,
        // so the destructor detaches from this one without destroying it. If the attach fails, a
        // new window is made instead.
        if (window && PlatWindowGlAttach(window)) {
            c->m_window = window;
            s_current = window;
            return c;
        }
        c->m_window = PlatWindowCreateGl("Velmora", width, height);
        c->m_ownsWindow = true;
        if (!c->m_window) {
            if (why) *why = "no OpenGL window (no display or no OpenGL driver; see the log)";
            return nullptr;
        }
        s_current = c->m_window;
        return c;
    }
    if (execution != GfxExecution::Headless) {
        if (why) *why = "no execution asked for";
        return nullptr;
    }
    EGLDisplay d = SurfacelessDisplay(why);
    if (d == EGL_NO_DISPLAY) return nullptr;
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is named because the context never gets an EGL surface; headless drawing goes into
    // framebuffer objects.
    EGLContext ctx = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        const std::string w = "EGL gives no OpenGL 3.3 core context (error " + std::to_string(eglGetError()) + ")";
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: %s.", w.c_str());
        if (why) *why = w;
        return nullptr;
    }
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        eglDestroyContext(d, ctx);
        if (why) *why = "EGL cannot make a surfaceless context current";
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: EGL cannot make a surfaceless context current.");
        return nullptr;
    }
    c->m_display = d;
    c->m_context = ctx;
    s_current = ctx;
    return c;
}

GfxGlContext::~GfxGlContext() {
    if (m_window) {
        PlatWindowGlDetach(m_window);
        if (m_ownsWindow) PlatWindowDestroy(m_window);
    } else if (m_context) {
        // EGL puts off destroying a context that is still current, so it is released first.
        if (s_current == m_context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    // Drops the note so that a later context or window at the same address is not taken for this
    // one.
    if (s_current == m_context || s_current == m_window) s_current = nullptr;
}

void GfxGlContext::MakeCurrent() {
    // SDL and EGL are asked which context is current: another library, or
    // a window made or destroyed on this thread, may have changed it.
    if (m_window)
        PlatWindowGlMakeCurrent(m_window);
    else if (eglGetCurrentContext() != m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    s_current = m_window ? static_cast<const void*>(m_window) : m_context;
}

void GfxGlContext::Swap() {
    // A headless context has nothing to show, so this does nothing for it.
    if (m_window) PlatWindowGlSwap(m_window);
}

// Passes m_window on unchecked; callers ask Windowed() first, as Present does.
void GfxGlContext::WindowSize(int* w, int* h) const { PlatWindowGlSize(m_window, w, h); }
