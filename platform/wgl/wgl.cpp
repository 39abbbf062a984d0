/*
 * Emulates WGL on top of EGL: each context draws into its own offscreen framebuffer object, and
 * SwapBuffers copies that picture into the window. SetPixelFormat records the single format for a
 * window in a mutex-guarded registry, which also holds every live context handle so that handles
 * passed in are checked before use. wglCreateContext builds the EGL context on a process-wide
 * display that is set up once. wglMakeCurrent binds the context for the thread, recorded in the
 * thread-local `current`, and sizes its framebuffer to the window's client area. SwapBuffers then
 * reads that framebuffer either straight into the display's surface or into the window surface.
 */
#include "platform/wgl/wgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/gdi/gdi.h"
#include "platform/user/gl_bridge.h"
#include "platform/user/surface.h"
#include "platform/user/window.h"
#include "platform/wgl/wgl_detail.h"

// A context: its EGL context and the framebuffer it draws into.
struct HGLRC__ {
    EGLContext egl = EGL_NO_CONTEXT;
    EGLSurface pbuffer = EGL_NO_SURFACE;  // where the display cannot go without a surface
    GLuint framebuffer = 0, color = 0, depth = 0;  // colour: a texture, depth and stencil: a renderbuffer
    // The size of the framebuffer's attachments; 0 until PrepareFramebuffer first sizes them, so
    // its first call always allocates storage.
    int width = 0, height = 0;
    HWND window = nullptr;  // the window it last drew for
    // Set on the first wglMakeCurrent, so later calls leave the program's own viewport alone.
    bool viewportSet = false;
};

namespace {

// The only format offered: ChoosePixelFormat returns it, SetPixelFormat accepts nothing else and
// DescribePixelFormat reports a count of one.
constexpr int kPixelFormat = 1;

// Framebuffer-object entry points, looked up at run time through eglGetProcAddress rather than
// linked.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
};

struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool surfaceless = false;
    FramebufferCalls gl;
    bool packInvert = false;  // GL_MESA_pack_invert, known once a context has been current
    // True only once the display is initialised, the OpenGL API is bound, a config is found and
    // every entry point is loaded; wglCreateContext refuses to work otherwise.
    bool ok = false;
};

// Matches whole space-separated names only. For example, searching for "GL_foo" in "GL_foo_bar
// GL_foo" rejects the first hit because it is followed by '_', then accepts the second.
bool HasExtension(const char* list, const char* name)
{
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

template <class F>
void Load(F& f, const char* name)
{
    f = reinterpret_cast<F>(eglGetProcAddress(name));
}

// One EGL display for the process: Mesa's surfaceless platform where it exists (no window system
// needed), else the default display.
Display& display()
{
    static Display d;
    static std::once_flag once;
    // Runs once even across threads; a failure returns early with ok still false and is never
    // retried.
    std::call_once(once, [] {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay) d.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        EGLint major = 0, minor = 0;
        // Falls back to the default display when the surfaceless one is missing or fails to
        // initialise.
        if (d.display == EGL_NO_DISPLAY || !eglInitialize(d.display, &major, &minor)) {
            d.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (d.display == EGL_NO_DISPLAY || !eglInitialize(d.display, &major, &minor)) return;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) return;
        // When true, contexts are made current with no surface; otherwise each context gets a 1x1
        // pbuffer in wglCreateContext.
        d.surfaceless = HasExtension(eglQueryString(d.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(d.display, attributes, &d.config, 1, &count) || count < 1) return;
        Load(d.gl.genFramebuffers, "glGenFramebuffers");
        Load(d.gl.deleteFramebuffers, "glDeleteFramebuffers");
        Load(d.gl.bindFramebuffer, "glBindFramebuffer");
        Load(d.gl.genRenderbuffers, "glGenRenderbuffers");
        Load(d.gl.deleteRenderbuffers, "glDeleteRenderbuffers");
        Load(d.gl.bindRenderbuffer, "glBindRenderbuffer");
        Load(d.gl.renderbufferStorage, "glRenderbufferStorage");
        Load(d.gl.framebufferRenderbuffer, "glFramebufferRenderbuffer");
        Load(d.gl.checkFramebufferStatus, "glCheckFramebufferStatus");
        Load(d.gl.framebufferTexture2D, "glFramebufferTexture2D");
        // Requires all ten entry points, since PrepareFramebuffer and ReadPicture call them
        // without checking.
        d.ok = d.gl.genFramebuffers && d.gl.bindFramebuffer && d.gl.renderbufferStorage && d.gl.framebufferRenderbuffer &&
               d.gl.checkFramebufferStatus && d.gl.genRenderbuffers && d.gl.bindRenderbuffer && d.gl.deleteFramebuffers &&
               d.gl.deleteRenderbuffers && d.gl.framebufferTexture2D;
    });
    return d;
}

struct Registry {
    std::mutex mutex;
    std::set<HGLRC> contexts;
    std::map<HWND, int> formats;
};
Registry& registry()
{
    // Allocated and never freed, so it stays usable while other static objects are being
    // destroyed.
    static Registry* r = new Registry;
    return *r;
}

bool IsLive(HGLRC context)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return context && r.contexts.count(context);
}

struct Current {
    HGLRC context = nullptr;
    HDC dc = nullptr;
};
// The context and DC that wglMakeCurrent last bound on this thread.
thread_local Current current;

bool ClientSize(HWND hwnd, int* width, int* height)
{
    RECT r{};
    if (!GetClientRect(hwnd, &r)) return false;
    *width = std::max<int>(1, r.right - r.left);
    *height = std::max<int>(1, r.bottom - r.top);
    return true;
}

// Sizes (and at first makes) the context's framebuffer; the context is current. Its colour is a
// texture laid out as the window surface (bytes B, G, R, A), so that the driver reads it out with
// a plain copy. The alpha it keeps is no part of the picture: the read-back makes it opaque.
bool PrepareFramebuffer(HGLRC c, int width, int height)
{
    const FramebufferCalls& gl = display().gl;
    if (!c->framebuffer) {
        gl.genFramebuffers(1, &c->framebuffer);
        glGenTextures(1, &c->color);
        gl.genRenderbuffers(1, &c->depth);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
    // Storage is reallocated only when the size changes, so making the context current again at
    // the same size keeps the picture.
    if (c->width != width || c->height != height) {
        GLint bound = 0;
        // Saves and restores the program's texture binding so that this allocation does not
        // disturb it.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, c->color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        gl.bindRenderbuffer(GL_RENDERBUFFER, c->depth);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->color, 0);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, c->depth);
        c->width = width, c->height = height;
    }
    // Set on every call because the binding above makes the FBO the target.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Reads the top-left width x height pixels of the context's picture into the surface, top row
// first; as opaque pixels unless their top byte is of no use to the reader (the display's pixels
// without alpha). The driver turns the rows over where it can; none of the program's packing or
// read framebuffer applies. False on an OpenGL error.
bool ReadPicture(HGLRC c, const platform::user::Surface& surface, int width, int height, bool opaque = true)
{
    const Display& d = display();
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    d.gl.bindFramebuffer(GL_READ_FRAMEBUFFER, c->framebuffer);
    const GLenum names[] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_INVERT_MESA};
    // The row length is given in pixels: a stride of 3200 bytes gives 800 four-byte pixels. The
    // fifth setting, GL_PACK_INVERT_MESA, is applied only when the driver has it.
    const GLint ours[] = {4, surface.stride / 4, 0, 0, GL_TRUE};
    const int count = d.packInvert ? 5 : 4;
    GLint theirs[5] = {};
    for (int i = 0; i < count; ++i) {
        glGetIntegerv(names[i], &theirs[i]);
        glPixelStorei(names[i], ours[i]);
    }
    // The GL origin is at the bottom left, so this selects the top rows. With a framebuffer 600
    // rows tall and a height of 500, rows 100 to 599 are read.
    glReadPixels(0, c->height - height, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, surface.pixels);
    for (int i = 0; i < count; ++i) glPixelStorei(names[i], theirs[i]);
    d.gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    if (glGetError() != GL_NO_ERROR) return false;
    // Rows are turned over on the CPU only when the driver did not already turn them.
    platform::wgl::detail::FinishPicture(surface, width, height, !d.packInvert, opaque);
    return true;
}

void Release()
{
    Display& d = display();
    if (d.display != EGL_NO_DISPLAY) eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // The thread's record is cleared whichever context was bound.
    current = Current{};
}

// Presentation steps around the calling thread's context (see gl_bridge.h); `current` keeps
// naming it meanwhile.
void ReleaseForPresentation()
{
    // Leaves `current` set, so that RestoreAfterPresentation knows which context to bind again.
    if (current.context) eglMakeCurrent(display().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void RestoreAfterPresentation()
{
    if (HGLRC c = current.context) eglMakeCurrent(display().display, c->pbuffer, c->pbuffer, c->egl);
}

void InstallGlBridge()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::user::SetGlBridge(platform::user::GlBridge{ReleaseForPresentation, RestoreAfterPresentation}); });
}

}  // namespace

void platform::wgl::detail::ClearErrors()
{
    // At most 16 reads, so the loop ends even if errors keep coming.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool platform::wgl::CurrentFramebufferSize(int* width, int* height)
{
    // Without a current context, PixelInversion::Add gathers nothing.
    if (!current.context) return false;
    *width = current.context->width;
    *height = current.context->height;
    return true;
}

void platform::wgl::detail::FinishPicture(const platform::user::Surface& surface, int width, int height, bool turn, bool opaque)
{
    if (turn) {
        // Swaps rows in pairs from both ends: with a height of 5, row 0 swaps with 4 and row 1
        // with 3, while row 2 stays in place.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(surface.row(top), surface.row(top) + width, surface.row(bottom));
    }
    for (int y = 0; opaque && y < height; ++y) {
        std::uint32_t* row = surface.row(y);
        // The top byte of each little-endian B, G, R, A pixel is alpha, so this makes every pixel
        // in the area fully opaque.
        for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (!pfd || !WindowFromDC(dc)) return 0;
    // Any other request for an RGBA window format gets format 1, whatever depth or colour bits it
    // asks for.
    if (!(pfd->dwFlags & PFD_SUPPORT_OPENGL) || (pfd->dwFlags & PFD_DRAW_TO_BITMAP) || pfd->iPixelType != PFD_TYPE_RGBA) return 0;
    return kPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    HWND hwnd = WindowFromDC(dc);
    if (!hwnd || format != kPixelFormat) return FALSE;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // emplace never replaces an existing entry; since only kPixelFormat gets this far, a repeated
    // call still returns TRUE.
    auto [it, added] = r.formats.emplace(hwnd, format);
    return it->second == format ? TRUE : FALSE;
}

int GetPixelFormat(HDC dc)
{
    HWND hwnd = WindowFromDC(dc);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.formats.find(hwnd);
    // A window with no recorded format, including a null HWND, yields 0.
    return it == r.formats.end() ? 0 : it->second;
}

int DescribePixelFormat(HDC dc, int format, UINT size, LPPIXELFORMATDESCRIPTOR pfd)
{
    if (!WindowFromDC(dc)) return 0;
    // The descriptor is filled only when the buffer is large enough, but the format count is
    // returned either way.
    if (pfd && format == kPixelFormat && size >= sizeof(PIXELFORMATDESCRIPTOR)) {
        *pfd = PIXELFORMATDESCRIPTOR{};
        pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd->nVersion = 1;
        pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd->iPixelType = PFD_TYPE_RGBA;
        pfd->cColorBits = 24;
        pfd->cRedBits = pfd->cGreenBits = pfd->cBlueBits = 8;
        // The shifts match the B, G, R byte order of a 32-bit pixel in the framebuffer texture.
        pfd->cRedShift = 16, pfd->cGreenShift = 8, pfd->cBlueShift = 0;
        pfd->cDepthBits = 24;
        pfd->cStencilBits = 8;
    }
    return 1;  // the number of formats
}

HGLRC wglCreateContext(HDC dc)
{
    HWND hwnd = WindowFromDC(dc);
    if (!hwnd || GetPixelFormat(dc) != kPixelFormat) return nullptr;
    Display& d = display();
    if (!d.ok) return nullptr;
    InstallGlBridge();
    // A compatibility profile keeps fixed-function calls such as glPushAttrib and glDrawPixels,
    // which PixelInversion::Draw uses, available.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    auto c = std::make_unique<HGLRC__>();
    c->egl = eglCreateContext(d.display, d.config, EGL_NO_CONTEXT, attributes);
    if (c->egl == EGL_NO_CONTEXT) return nullptr;
    if (!d.surfaceless) {
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        c->pbuffer = eglCreatePbufferSurface(d.display, d.config, size);
        if (c->pbuffer == EGL_NO_SURFACE) {
            eglDestroyContext(d.display, c->egl);
            return nullptr;
        }
    }
    c->window = hwnd;
    // From here on the registry entry owns the object, until wglDeleteContext deletes it.
    HGLRC handle = c.release();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.contexts.insert(handle);
    return handle;
}

BOOL wglDeleteContext(HGLRC context)
{
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Erasing under the lock first means a second delete of the same handle returns FALSE
        // before anything is freed.
        if (!context || !r.contexts.erase(context)) return FALSE;
    }
    if (current.context == context) Release();
    Display& d = display();
    eglDestroyContext(d.display, context->egl);  // its framebuffer, textures and lists go with it
    if (context->pbuffer != EGL_NO_SURFACE) eglDestroySurface(d.display, context->pbuffer);
    delete context;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!context) {
        Release();
        return TRUE;
    }
    HWND hwnd = WindowFromDC(dc);
    int width = 0, height = 0;
    // Liveness is checked before the handle is dereferenced.
    if (!IsLive(context) || !hwnd || GetPixelFormat(dc) != kPixelFormat || !ClientSize(hwnd, &width, &height)) return FALSE;
    Display& d = display();
    // In surfaceless mode the pbuffer is EGL_NO_SURFACE, so the context is bound with no surface.
    if (!eglMakeCurrent(d.display, context->pbuffer, context->pbuffer, context->egl)) return FALSE;
    current = Current{context, dc};
    context->window = hwnd;
    if (!PrepareFramebuffer(context, width, height)) {
        // Unbinds on failure, so the thread is never left with a half-prepared context recorded as
        // current.
        Release();
        return FALSE;
    }
    static std::once_flag extensions;
    // The query needs a current context and runs once per process; every context then shares the
    // result.
    std::call_once(extensions, [&d] {
        d.packInvert = HasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_MESA_pack_invert");
    });
    // A context starts with the viewport of its window, as on first use of a window surface.
    if (!context->viewportSet) {
        glViewport(0, 0, width, height);
        context->viewportSet = true;
    }
    return TRUE;
}

HGLRC wglGetCurrentContext() { return current.context; }
HDC wglGetCurrentDC() { return current.dc; }

BOOL SwapBuffers(HDC dc)
{
    HWND hwnd = WindowFromDC(dc);
    HGLRC c = current.context;
    // Only the window this context last drew for can be swapped.
    if (!hwnd || !c || c->window != hwnd || !IsWindow(hwnd)) return FALSE;
    platform::wgl::detail::ClearErrors();  // the program's own errors are not ours to report
    // A picture that fills the window goes straight to the display where it can.
    platform::user::Surface shown;
    bool alphaUsed = true;
    // The direct path is used only when the framebuffer covers the whole shown area; otherwise it
    // falls back to the window surface below.
    if (platform::user::BeginDirectPicture(hwnd, &shown, &alphaUsed)) {
        const bool written = c->width >= shown.width && c->height >= shown.height &&
                             ReadPicture(c, shown, shown.width, shown.height, alphaUsed);
        platform::user::EndDirectPicture(hwnd, written);
        if (written) return TRUE;
    }
    // The window may have been sized since the framebuffer was: its top-left part is published.
    platform::user::Surface* surface = platform::user::GetWindowSurface(hwnd);
    if (surface == nullptr) return FALSE;
    // For example, a 640x480 framebuffer and an 800x600 surface give a 640x480 read, and a
    // 1024x768 framebuffer with the same surface gives an 800x600 read.
    const int width = std::min(c->width, surface->width), height = std::min(c->height, surface->height);
    if (width <= 0 || height <= 0) return TRUE;
    // On failure nothing is published: the window keeps its picture.
    if (!ReadPicture(c, *surface, width, height)) return FALSE;
    // A full-surface write is reported as an opaque change; a partial one reports only the
    // rectangle that was written.
    if (width == surface->width && height == surface->height) {
        platform::user::MarkOpaqueSurfaceChanged(hwnd);
    } else {
        const RECT written{0, 0, width, height};
        platform::user::MarkSurfaceChanged(hwnd, &written);
    }
    return TRUE;
}
