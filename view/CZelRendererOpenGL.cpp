/*
 * Draws a window's frames through a WGL context on its device context. Init chooses and sets the
 * pixel format, creates the context, builds the bitmap glyph lists and one texture per view, then
 * leaves the context not current. Each frame runs BeginFrame, which makes the context current,
 * clears and enables alpha blending; then the draw calls; then EndFrame, which swaps and releases
 * the context, so every GL call in between relies on BeginFrame having run. Every 2D call passes
 * image pixel coordinates through MapPoint, which uses the chosen view's source rectangle in
 * m_pViews. Stamped shapes are only handed to m_stamps, whose Draw runs at the start of EndFrame.
 */
#include "view/CZelRendererOpenGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/window.h"
#include "platform/text/text.h"
#include "platform/wgl/wgl.h"

namespace {

constexpr double kTwoPi = 6.2831852;  // the constant the circles are drawn with
// Glyph lists cover character codes 0 to 127 only; DrawAsciiText skips any byte at or above this.
constexpr int kGlyphCount = 128;

// The same value serves as both the internal and the upload format in UploadTexture: 0 gives one
// byte per pixel, 2 gives four, and any other value, 1 included, gives three.
GLenum PixelLayout(int format)
{
    switch (format) {
    case 0:
        return GL_LUMINANCE;
    case 2:
        return GL_RGBA;
    default:
        return GL_RGB;
    }
}

}  // namespace

// The context is detached from the DC before it is deleted. The DC is then given back to whichever
// window WindowFromDC finds for it.
CZelRendererOpenGL::~CZelRendererOpenGL()
{
    if (m_hDC)
        wglMakeCurrent(m_hDC, nullptr);
    if (m_hRC)
        wglDeleteContext(m_hRC);
    if (m_hDC)
        ReleaseDC(WindowFromDC(m_hDC), m_hDC);
}

// Detaches whatever context is current on the calling thread, not only this renderer's.
void CZelRendererOpenGL::ReleaseContext()
{
    wglMakeCurrent(nullptr, nullptr);
}

// Returns 0 on success, 1 if no pixel format matches, 2 if the format cannot be set, 3 if no
// context is created and 4 if the context cannot be made current or released.
int CZelRendererOpenGL::Init(HDC dc)
{
    m_hDC = dc;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0)
        return 1;
    // A window keeps the pixel format it got first; a second Init finds it already set.
    if (GetPixelFormat(dc) != format && !SetPixelFormat(dc, format, &pfd))
        return 2;
    // The old context is made not current and deleted before its replacement is made, so a
    // repeated Init keeps only one context.
    ReleaseContext();
    if (m_hRC) {
        wglDeleteContext(m_hRC);
        m_hRC = nullptr;
    }
    m_hRC = wglCreateContext(dc);
    if (!m_hRC)
        return 3;
    if (!wglMakeCurrent(dc, m_hRC))
        return 4;
    // The old lists went with the old context.
    m_nListBase = 0;
    // The font goes into the DC that wglGetCurrentDC returns, which is dc only because the context
    // was just made current; the glyph lists are built from that font.
    SelectNewFont(18, FW_BOLD, ANSI_CHARSET, "Times New Roman");
    BuildGlyphLists();
    // Texture names are made only on the first Init, one per view, and indexed by view number.
    if (m_textures.empty()) {
        m_textures.resize(static_cast<std::size_t>(m_nViewCount));
        for (unsigned int& t : m_textures)
            glGenTextures(1, &t);
    }
    return wglMakeCurrent(nullptr, nullptr) ? 0 : 4;
}

// Selects the new font into the DC of the current context and deletes whatever object it replaces,
// so only the newest font stays alive. It needs a current context.
void CZelRendererOpenGL::SelectNewFont(int height, int weight, int charset, const char* face)
{
    HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, static_cast<DWORD>(charset), 0, 0, 6, 0x20, face);
    HGDIOBJ old = SelectObject(wglGetCurrentDC(), font);
    if (old)
        DeleteObject(old);
}

// Builds kGlyphCount consecutive lists, so code c is drawn by list m_nListBase + c. Any earlier
// set is deleted first.
void CZelRendererOpenGL::BuildGlyphLists()
{
    if (m_nListBase) {
        glDeleteLists(m_nListBase, kGlyphCount);
        m_nListBase = 0;
    }
    m_nListBase = glGenLists(kGlyphCount);
    wglUseFontBitmapsA(wglGetCurrentDC(), 0, kGlyphCount, m_nListBase);
}

// The font is always bold. A context must be current, so call this between BeginFrame and
// EndFrame.
void CZelRendererOpenGL::SetFont(int height, int charset, const char* face)
{
    SelectNewFont(height, FW_BOLD, charset, face);
    BuildGlyphLists();
}

// The colour is packed with red in the low byte and alpha in the high one: 0xFF0000FF clears to
// opaque red. Blending is enabled here, so later colours with alpha, such as the grid in
// Draw3DSurface, are mixed with what lies below them.
int CZelRendererOpenGL::BeginFrame(std::uint32_t colour)
{
    wglMakeCurrent(m_hDC, m_hRC);
    glClearColor((colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, ((colour >> 16) & 0xFF) / 255.0f,
                 ((colour >> 24) & 0xFF) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return 0;
}

// Stamps are drawn last, above everything else in the frame. The colour is reset to white before
// the swap, and the context is released for the next BeginFrame.
void CZelRendererOpenGL::EndFrame()
{
    DrawStamps();
    if (m_b3D) {
        glPopMatrix();
        glFinish();
    }
    glColor3f(1, 1, 1);
    SwapBuffers(m_hDC);
    ReleaseContext();
}

void CZelRendererOpenGL::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    glColor3ub(r, g, b);
}

void CZelRendererOpenGL::SetViewport(int view)
{
    const ViewRect& vp = m_pViews[view].viewport;
    glViewport(vp.x, vp.y, vp.w, vp.h);
}

// A negative view draws the texture into the view with the same index. An out-of-range texture
// draws nothing. With identity matrices the quad's corners at ±1 fill the viewport. Texture
// coordinates are the source rectangle divided by the image size: for an image 640 wide with
// source x 160 and w 320, u runs from 0.25 to 0.75. The quad's top edge gets t0, so the image's
// first row shows at the top.
void CZelRendererOpenGL::DrawTexture(int texture, int view)
{
    if (view < 0)
        view = texture;
    if (texture < 0 || static_cast<std::size_t>(texture) >= m_textures.size())
        return;
    const RenderView& v = m_pViews[view];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetViewport(view);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_textures[static_cast<std::size_t>(texture)]);
    const double w = v.imageWidth ? v.imageWidth : 1;
    const double h = v.imageHeight ? v.imageHeight : 1;
    const float u0 = static_cast<float>(v.source.x / w);
    const float u1 = static_cast<float>((v.source.x + v.source.w) / w);
    const float t0 = static_cast<float>(v.source.y / h);
    const float t1 = static_cast<float>((v.source.y + v.source.h) / h);
    glBegin(GL_QUADS);
    glTexCoord2f(u0, t0);
    glVertex3f(-1, 1, 0);
    glTexCoord2f(u1, t0);
    glVertex3f(1, 1, 0);
    glTexCoord2f(u1, t1);
    glVertex3f(1, -1, 0);
    glTexCoord2f(u0, t1);
    glVertex3f(-1, -1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Returns 0 on every path. When the size differs from the view's recorded size, it is written to
// view 0 and view 0 is laid out again, even if the upload is then skipped. Two 640x480 uploads to
// view 0 reallocate the texture the first time and take the sub-image path the second time.
int CZelRendererOpenGL::UploadTexture(const std::uint8_t* pixels, int width, int height, int format, int view)
{
    const GLenum layout = PixelLayout(format);
    RenderView& v = m_pViews[view];
    const bool update = static_cast<std::uint32_t>(width) == v.imageWidth && static_cast<std::uint32_t>(height) == v.imageHeight;
    if (!update) {
        // Only view 0 records an uploaded size.
        m_pViews[0].imageWidth = static_cast<std::uint32_t>(width);
        m_pViews[0].imageHeight = static_cast<std::uint32_t>(height);
        LayoutView(0);
    }
    if (!m_hRC || static_cast<std::size_t>(view) >= m_textures.size() || width <= 0 || height <= 0)
        return 0;
    // Without our context current the calls would land in whatever context the thread has, with
    // its texture names and its unpacking state.
    if (!wglMakeCurrent(m_hDC, m_hRC))
        return 0;
    glBindTexture(GL_TEXTURE_2D, m_textures[static_cast<std::size_t>(view)]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // The pixels are width x height, rows packed one after another: read exactly that many bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    if (update)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, layout, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout), width, height, 0, layout, GL_UNSIGNED_BYTE, pixels);
    ReleaseContext();
    return 0;
}

// Maps the view's source rectangle onto normalised device coordinates, with its left edge at -1,
// its right edge at +1 and its top edge at +1 (y is flipped). For a source of x 0 and w 640, x 320
// gives 0; for h 480, y 0 gives 1.
void CZelRendererOpenGL::MapPoint(int view, double x, double y, double& cx, double& cy) const
{
    const ViewRect& s = m_pViews[view].source;
    // An empty source (no image yet) maps as a one-pixel one rather than dividing by zero.
    const double sw = s.w ? s.w : 1;
    const double sh = s.h ? s.h : 1;
    cx = 2.0 * (x - s.x) / sw - 1.0;
    cy = 1.0 - 2.0 * (y - s.y) / sh;
}

void CZelRendererOpenGL::Vertex(int view, int x, int y) const
{
    double cx, cy;
    MapPoint(view, x, y, cx, cy);
    glVertex2f(static_cast<float>(cx), static_cast<float>(cy));
}

void CZelRendererOpenGL::DrawLine(int x0, int y0, int x1, int y1, int view)
{
    glBegin(GL_LINES);
    Vertex(view, x0, y0);
    Vertex(view, x1, y1);
    glEnd();
}

void CZelRendererOpenGL::DrawCross(int x, int y, int size, int view)
{
    DrawLine(x - size, y, x + size, y, view);
    DrawLine(x, y - size, x, y + size, view);
}

// Drawn as four separate lines, one per edge.
void CZelRendererOpenGL::DrawRect(int x, int y, int w, int h, int view)
{
    DrawLine(x, y, x + w, y, view);
    DrawLine(x + w, y, x + w, y + h, view);
    DrawLine(x + w, y + h, x, y + h, view);
    DrawLine(x, y + h, x, y, view);
}

// Polygon mode is shared GL state that Draw3DSurface changes, so fill mode is set explicitly here.
void CZelRendererOpenGL::FillRect(int x, int y, std::uint32_t w, std::uint32_t h, int view)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_POLYGON);
    Vertex(view, x, y);
    Vertex(view, x + static_cast<int>(w), y);
    Vertex(view, x + static_cast<int>(w), y + static_cast<int>(h));
    Vertex(view, x, y + static_cast<int>(h));
    glEnd();
}

// Uses whatever polygon mode is current. A count of 0 draws nothing.
void CZelRendererOpenGL::DrawPolygon(const POINT* points, std::uint32_t count, int view)
{
    glBegin(GL_POLYGON);
    for (std::uint32_t i = 0; i < count; ++i)
        Vertex(view, points[i].x, points[i].y);
    glEnd();
}

void CZelRendererOpenGL::DrawCircle(float x, float y, float radius, std::uint32_t segments, int view)
{
    double cx, cy;
    MapPoint(view, static_cast<int>(x), static_cast<int>(y), cx, cy);
    const ViewRect& s = m_pViews[view].source;
    const unsigned r = static_cast<unsigned>(radius);
    const double rx = 2.0 * r / (s.w ? s.w : 1);
    const double ry = -2.0 * r / (s.h ? s.h : 1);
    glColor3f(1, 1, 1);
    // In one draw from an array: in immediate mode the driver may cut a polygon that follows others
    // in its batch, and the pieces' outline takes a few other pixels, so the same circle would not
    // always draw the same.
    m_rim.resize(2 * static_cast<std::size_t>(segments));
    for (std::uint32_t i = 0; i < segments; ++i) {
        const float a = static_cast<float>(i * (kTwoPi / segments));
        m_rim[2 * i] = static_cast<float>(cx + std::cos(a) * rx);
        m_rim[2 * i + 1] = static_cast<float>(cy + std::sin(a) * ry);
    }
    // Saving and restoring the client vertex-array state leaves the vertex array disabled again
    // for the immediate-mode calls.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, m_rim.data());
    glDrawArrays(GL_POLYGON, 0, static_cast<GLsizei>(segments));
    glPopClientAttrib();
}

void CZelRendererOpenGL::StampMarker(int x, int y, float radius, std::uint32_t segments, int crossSize, int view)
{
    const StampCache::Shape marker{StampCache::Kind::Marker, 0, 0, radius, segments, crossSize};
    // Nothing is drawn now: the marker, a circle with a cross, goes to m_stamps together with the
    // view's source rectangle.
    m_stamps.Stamp(StampCache::Placed{marker, POINT{x, y}, view}, m_pViews[view].source);
    glColor3f(1, 1, 1);  // as the circle leaves it
}

void CZelRendererOpenGL::StampRect(int x, int y, int w, int h, int view)
{
    const StampCache::Shape outline{StampCache::Kind::Outline, w, h};
    m_stamps.Stamp(StampCache::Placed{outline, POINT{x, y}, view}, m_pViews[view].source);
}

void CZelRendererOpenGL::StampLine(int x0, int y0, int x1, int y1, int view)
{
    // The shape holds only the offset, and the anchor holds the start: (10,20) to (30,25) becomes
    // shape 20,5 anchored at 10,20. DrawShape adds the two back together.
    const StampCache::Shape line{StampCache::Kind::Line, x1 - x0, y1 - y0};
    m_stamps.Stamp(StampCache::Placed{line, POINT{x0, y0}, view}, m_pViews[view].source);
}

void CZelRendererOpenGL::DrawStamps()
{
    m_stamps.Draw();
}

// Turns a placed stamp into draw calls at its anchor, in its own view. For a marker the cross is
// drawn over the circle.
void CZelRendererOpenGL::DrawShape(const StampCache::Placed& placed)
{
    const StampCache::Shape& s = placed.shape;
    const POINT a = placed.anchor;
    switch (s.kind) {
    case StampCache::Kind::Marker:
        DrawCircle(static_cast<float>(a.x), static_cast<float>(a.y), s.radius, s.segments, placed.view);
        DrawCross(a.x, a.y, s.cross, placed.view);
        break;
    case StampCache::Kind::Outline:
        DrawRect(a.x, a.y, s.w, s.h, placed.view);
        break;
    case StampCache::Kind::Line:
        DrawLine(a.x, a.y, a.x + s.w, a.y + s.h, placed.view);
        break;
    }
}

// Colours are read with a stride of four bytes, of which only the first three are used, so colours
// needs 4 * segments bytes. The centre takes the first colour.
void CZelRendererOpenGL::DrawColorWheel(float x, float y, float radius, const std::uint8_t* colours,
                                        std::uint32_t segments, float startAngle, int view)
{
    double cx, cy;
    MapPoint(view, static_cast<int>(x), static_cast<int>(y), cx, cy);
    const ViewRect& s = m_pViews[view].source;
    const unsigned r = static_cast<unsigned>(radius);
    const double rx = 2.0 * r / (s.w ? s.w : 1);
    const double ry = -2.0 * r / (s.h ? s.h : 1);
    auto rim = [&](float a, const std::uint8_t* c) {
        glColor3ub(c[0], c[1], c[2]);
        glVertex2f(static_cast<float>(cx + std::cos(a) * rx), static_cast<float>(cy + std::sin(a) * ry));
    };
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_TRIANGLE_FAN);
    glColor3ub(colours[0], colours[1], colours[2]);
    glVertex2f(static_cast<float>(cx), static_cast<float>(cy));
    for (std::uint32_t i = 0; i < segments; ++i)
        rim(static_cast<float>(startAngle + i * (kTwoPi / segments)), colours + 4 * static_cast<std::size_t>(i));
    // Repeats the start angle one full turn later with the first colour, so the fan closes on
    // itself.
    rim(static_cast<float>(startAngle + kTwoPi), colours);
    glEnd();
}

void CZelRendererOpenGL::DrawColorStrip(int x0, int y0, int x1, int y1, const std::uint8_t* colours,
                                        std::uint32_t count, int view)
{
    // At least two colours are needed, because t divides by count - 1.
    if (count < 2)
        return;
    double ax, ay, bx, by;
    MapPoint(view, x0, y0, ax, ay);
    MapPoint(view, x1, y1, bx, by);
    glBegin(GL_LINE_STRIP);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Points are spaced evenly between the mapped ends: count 3 gives t = 0, 0.5 and 1.
        // Colours use a stride of three bytes.
        const double t = static_cast<double>(i) / (count - 1);
        glColor3ub(colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);
        glVertex2f(static_cast<float>(ax + (bx - ax) * t), static_cast<float>(ay + (by - ay) * t));
    }
    glEnd();
}

// Sets a 60° perspective with aspect 1 and an eye at (0,-30,0) looking at the origin with z up. It
// then pushes the camera matrix and applies the translation and the rotations about X, Y and Z in
// that order. EndFrame pops that matrix only when m_b3D is set. Depth testing stays on afterwards.
void CZelRendererOpenGL::Begin3D()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 0.1, 300.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -30, 0, 0, 0, 0, 0, 0, 1);
    glPushMatrix();
    glTranslatef(m_fTransX, m_fTransY, m_fTransZ);
    glRotatef(m_fRotX, 1, 0, 0);
    glRotatef(m_fRotY, 0, 1, 0);
    glRotatef(m_fRotZ, 0, 0, 1);

    struct Axis {
        float r, g, b;
        float from[3], to[3];
        float heads[4][3];
    };
    // Three axes run from -10 to 10: x in green, y in red, z in blue. Each has four short
    // arrowhead lines from 9.6 to the tip.
    static const Axis axes[3] = {
        {0, 1, 0, {-10, 0, 0}, {10, 0, 0}, {{9.6f, 0.3f, 0}, {9.6f, -0.3f, 0}, {9.6f, 0, 0.3f}, {9.6f, 0, -0.3f}}},
        {1, 0, 0, {0, -10, 0}, {0, 10, 0}, {{-0.3f, 9.6f, 0}, {0.3f, 9.6f, 0}, {0, 9.6f, -0.3f}, {0, 9.6f, 0.3f}}},
        {0, 0, 1, {0, 0, -10}, {0, 0, 10}, {{0.3f, 0, 9.6f}, {-0.3f, 0, 9.6f}, {0, 0.3f, 9.6f}, {0, -0.3f, 9.6f}}},
    };
    glBegin(GL_LINES);
    for (const Axis& a : axes) {
        glColor3f(a.r, a.g, a.b);
        glVertex3fv(a.from);
        glVertex3fv(a.to);
        for (const auto& h : a.heads) {
            glVertex3fv(h);
            glVertex3fv(a.to);
        }
    }
    glEnd();
}

void CZelRendererOpenGL::Draw3DSurface(const std::uint16_t* raw, const std::uint8_t* rgb, std::uint32_t width,
                                       std::uint32_t height)
{
    // The viewport becomes view 0's target even when there is nothing to draw.
    const ViewRect& t = m_pViews[0].target;
    glViewport(t.x, t.y, t.w, t.h);
    if (!raw || width == 0 || height == 0)
        return;
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    // Each sample s gives a height of (s - 18377) / 800 * 4; for example, s 19177 gives 4.
    auto height3d = [](std::uint16_t s) {
        return static_cast<float>(static_cast<double>(static_cast<int>(s) - 18377) / 800) * 4.0f;
    };
    auto vertex = [&](std::uint32_t c, std::uint32_t r, std::uint16_t s) {
        // Grid columns and rows are spread over x and y from -5 to 5, so c 0 sits at -5.
        glVertex3f((2.0f * c / W - 1) * 5, (2.0f * r / H - 1) * 5, height3d(s));
    };
    const int flip = m_pViews[0].flip;
    const std::uint32_t w = width;
    const std::uint32_t h = height;

    // Without colours the surface is drawn as a white wireframe. Grid row r reads raw row h-1-r,
    // and fill mode is restored afterwards.
    if (!rgb) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor3ub(255, 255, 255);
        glBegin(GL_QUADS);
        for (std::uint32_t r = 0; r + 1 < h; ++r) {
            const std::uint16_t* row = raw + static_cast<std::size_t>(h - 1 - r) * w;
            const std::uint16_t* next = raw + static_cast<std::size_t>(h - 2 - r) * w;
            for (std::uint32_t c = 0; c + 1 < w; ++c) {
                vertex(c, r, row[c]);
                vertex(c + 1, r, row[c + 1]);
                vertex(c + 1, r + 1, next[c + 1]);
                vertex(c, r + 1, next[c]);
            }
        }
        glEnd();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        return;
    }

    glPointSize(3.0f);
    glColor3ub(255, 255, 255);
    glBegin(GL_POINTS);
    vertex(w / 2, h / 2, raw[static_cast<std::size_t>(h / 2) * w + w / 2]);
    glEnd();

    // Raw rows and columns follow the flip flags so that they match the flipped colour image.
    auto rawRow = [&](std::uint32_t r) { return raw + static_cast<std::size_t>((flip & 2) ? r : h - 1 - r) * w; };
    auto rawCol = [&](std::uint32_t c) { return (flip & 1) ? w - 1 - c : c; };
    // Colours are always read with rows reversed and columns unmirrored; rgb must hold w * h * 3
    // bytes.
    auto colour = [&](std::uint32_t c, std::uint32_t r) {
        const std::uint8_t* p = rgb + (static_cast<std::size_t>(h - 1 - r) * w + c) * 3;
        glColor3ub(p[0], p[1], p[2]);
    };
    auto quads = [&](bool coloured) {
        glBegin(GL_QUADS);
        for (std::uint32_t r = 0; r + 1 < h; ++r) {
            const std::uint16_t* row = rawRow(r);
            const std::uint16_t* next = rawRow(r + 1);
            for (std::uint32_t c = 0; c + 1 < w; ++c) {
                const std::uint32_t c0 = rawCol(c);
                const std::uint32_t c1 = rawCol(c + 1);
                if (coloured)
                    colour(c, r);
                vertex(c, r, row[c0]);
                if (coloured)
                    colour(c + 1, r);
                vertex(c + 1, r, row[c1]);
                if (coloured)
                    colour(c + 1, r + 1);
                vertex(c + 1, r + 1, next[c1]);
                if (coloured)
                    colour(c, r + 1);
                vertex(c, r + 1, next[c0]);
            }
        }
        glEnd();
    };
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    quads(true);
    // The grid repeats the same quads as lines in translucent black, blended over the coloured
    // fill.
    if (m_bGrid) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4ub(0, 0, 0, 100);
        quads(false);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// The raster position is set even when no glyph lists exist. Output stops at the terminating zero
// byte.
void CZelRendererOpenGL::DrawAsciiText(const char* text, int x, int y, int view)
{
    double cx, cy;
    MapPoint(view, x, y, cx, cy);
    glRasterPos2f(static_cast<float>(cx), static_cast<float>(cy));
    if (!m_nListBase)
        return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < kGlyphCount)
            glCallList(m_nListBase + *p);
    }
}

void CZelRendererOpenGL::DrawAsciiText(const CString& text, int x, int y, int view)
{
    DrawAsciiText(static_cast<const char*>(text), x, y, view);
}

void CZelRendererOpenGL::DrawMultiByteText(const char* text, int x, int y, int weight, int view)
{
    const TextAt one{text, x, y};
    DrawMultiByteTexts(&one, 1, weight, view);
}

void CZelRendererOpenGL::DrawMultiByteTexts(const TextAt* texts, std::size_t count, int weight, int view)
{
    if (count == 0)
        return;
    // A 23-high font is selected on every call, replacing the font the ASCII glyph lists were
    // built from.
    SelectNewFont(23, weight, DEFAULT_CHARSET, "微软雅黑");
    std::vector<std::vector<WCHAR>> wide(count);
    std::vector<platform::wgl::GlyphRun> runs(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int characters = platform::text::CountCharacters(texts[i].text);
        // The buffer is sized from CountCharacters plus one, and its last element is forced to
        // zero, so the converted text is capped at that length.
        wide[i].assign(static_cast<std::size_t>(characters) + 1, 0);
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, texts[i].text, -1, wide[i].data(), characters + 1);
        wide[i][static_cast<std::size_t>(characters)] = 0;
        double cx, cy;
        MapPoint(view, texts[i].x, texts[i].y, cx, cy);
        // Each run points into wide, which stays alive until DrawGlyphRuns returns.
        runs[i] = platform::wgl::GlyphRun{static_cast<float>(cx), static_cast<float>(cy), wide[i].data(), characters};
    }
    // The glyphs come from the platform's store, made once per font and character: lists made
    // and called for every character cost the software renderer many times more.
    platform::wgl::DrawGlyphRuns(wglGetCurrentDC(), runs.data(), static_cast<int>(count));
}
