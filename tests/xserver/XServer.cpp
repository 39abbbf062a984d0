/*
 * Gives the X server tests one Xlib connection to the server they are pointed at, through which
 * they fake pointer and key input with XTest, list the viewable top-level windows with their
 * titles and screen rectangles, ask a window manager to activate or maximise windows, and read
 * window icons and screen pixels. Open must succeed first, since every other member uses the
 * display it opens; only the destructor and NoWindowLeft allow a connection never made. Each
 * method that sends input or requests ends with Flush, so the server has handled everything before
 * the call returns.
 */
#include "tests/xserver/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace xserver_test {

namespace {

// One colour channel of a pixel value, scaled to 8 bits.
std::uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask means the visual has no such channel; it also keeps countr_zero and the division
    // away from a zero top.
    if (mask == 0)
        return 0;
    // Worked case: a 16-bit red mask 0xF800 gives shift 11 and top 31, so a raw red of 31 becomes
    // 255 and 16 becomes 16 * 255 / 31 = 131.
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

// The program's windows come and go while a test lists and reads them: one gone between being
// listed and being read is no fault of the test, and the read gives nothing. Any other error ends
// the test at once (Xlib's own handler would exit, which can hang on the test's threads).
int OnXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    // The handler is process-wide, so this catches errors of every Xlib connection in the test's
    // process, not only this one.
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
    std::abort();
}

}  // namespace

XServer::~XServer()
{
    // Closes only a connection Open made; a skipped or failed test leaves m_display null.
    if (m_display)
        XCloseDisplay(m_display);
}

std::string XServer::NamedDisplay()
{
    // Under a window manager the second display variable is read instead; an unset variable gives
    // the empty name that SetUp skips on.
    const char* name = std::getenv(std::getenv("VANTREL_XSERVER_UNDER_WM") ? "VANTREL_XSERVER_WM_DISPLAY" : "VANTREL_XSERVER_DISPLAY");
    return name ? name : "";
}

bool XServer::Open(const std::string& display, std::string* reason)
{
    // Installed before connecting so that errors from the very first requests already go to
    // OnXError.
    XSetErrorHandler(OnXError);
    m_display = XOpenDisplay(display.c_str());
    if (!m_display) {
        *reason = "cannot connect to the X server " + display;
        return false;
    }
    int event, error, major, minor;
    // Every input method here fakes events through XTest, so a server without it cannot run the
    // tests.
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        *reason = "the X server " + display + " has no XTest extension";
        return false;
    }
    // Later connections in this process that read DISPLAY, SDL's among them, go to this same
    // server, with SDL held to its X11 driver.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // A desktop user has no such setting; it would hide faults of the accelerated window surface.
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    return true;
}

// XSync waits until the server has processed every request sent; False keeps events already queued
// for this client.
void XServer::Flush() { XSync(m_display, False); }

void XServer::MovePointer(POINT screen)
{
    // Screen -1 is the pointer's current screen; the coordinates are absolute on it.
    XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
    Flush();
}

void XServer::Click(POINT screen, unsigned int button)
{
    // The pointer is moved first so that the press and release land at the given point.
    XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    Flush();
}

void XServer::MovePointerBy(int dx, int dy)
{
    // Moves relative to wherever the pointer is now, not to an absolute point.
    XTestFakeRelativeMotionEvent(m_display, dx, dy, CurrentTime);
    Flush();
}

void XServer::LeftButton(bool down)
{
    XTestFakeButtonEvent(m_display, Button1, down ? True : False, CurrentTime);
    Flush();
}

void XServer::Key(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    Flush();
}

void XServer::KeyWith(unsigned long modifier, unsigned long keysym)
{
    const KeyCode held = XKeysymToKeycode(m_display, modifier);
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    // The modifier goes down first and up last, so the key's press and release are both seen with
    // it held.
    XTestFakeKeyEvent(m_display, held, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XTestFakeKeyEvent(m_display, held, False, CurrentTime);
    Flush();
}

namespace {

// A window property's items (8-, 16- or 32-bit, as the server keeps them); empty when it has none.
template <class Item>
std::vector<Item> Property(_XDisplay* display, Window window, const char* name, Atom type)
{
    std::vector<Item> items;
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    // The length of 1 << 24 units asks for the whole of any realistic property; a missing property
    // or one of another type gives zero items.
    if (XGetWindowProperty(display, window, property, 0, 1L << 24, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // Item must match how Xlib delivers the format: char for 8-bit items and long for 32-bit
        // ones, which is how callers use it.
        const Item* first = reinterpret_cast<const Item*>(data);
        items.assign(first, first + count);
    }
    if (data)
        XFree(data);
    return items;
}

std::string Title(_XDisplay* display, Window window)
{
    // The UTF-8 title is preferred; WM_NAME is read only when that gives nothing.
    auto name = Property<char>(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    if (name.empty())
        name = Property<char>(display, window, "WM_NAME", XA_STRING);
    return std::string(name.begin(), name.end());
}

std::vector<Window> Children(_XDisplay* display, Window window)
{
    std::vector<Window> list;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children)
        XFree(children);
    return list;
}

// The program's window inside a window manager's frame: the first one below it that the window
// manager marked with WM_STATE; None when there is none.
Window ClientIn(_XDisplay* display, Window frame)
{
    // Depth first: the frame itself counts when it is marked, else its children are searched in
    // order, so a client nested under decoration windows is still found.
    if (!Property<long>(display, frame, "WM_STATE", AnyPropertyType).empty())
        return frame;
    for (Window child : Children(display, frame))
        if (Window client = ClientIn(display, child))
            return client;
    return None;
}

}  // namespace

std::vector<ShownWindow> XServer::Windows()
{
    std::vector<ShownWindow> shown;
    const Window root = DefaultRootWindow(m_display);
    // The root's children are the top-level windows, which under a window manager are its frames
    // rather than the program's windows.
    for (Window top : Children(m_display, root)) {
        XWindowAttributes a;
        // A window that cannot be read, or is unmapped or not viewable, is left out.
        if (!XGetWindowAttributes(m_display, top, &a) || a.map_state != IsViewable)
            continue;
        Window window = ClientIn(m_display, top);
        // With no window manager no top-level carries WM_STATE, so the top-level window is taken
        // as it is.
        if (window == None)
            window = top;
        int x = 0, y = 0;
        Window child;
        // The attributes are read again for the client's own size; its origin is translated to
        // root coordinates, so the rectangle's right and bottom lie just past the window.
        if (!XGetWindowAttributes(m_display, window, &a) || !XTranslateCoordinates(m_display, window, root, 0, 0, &x, &y, &child))
            continue;
        shown.push_back(ShownWindow{window, Title(m_display, window), RECT{x, y, x + a.width, y + a.height}});
    }
    return shown;
}

bool XServer::HasWindowManager()
{
    // A window manager following the extended hints sets this property on the root; its absence is
    // taken as no window manager.
    return !Property<long>(m_display, DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

unsigned long XServer::OpenOtherProgramsWindow(const RECT& screen, const std::string& title, bool takesKeyboard)
{
    const int width = screen.right - screen.left, height = screen.bottom - screen.top;
    // A plain window of this process with no border and a grey background, standing in for a
    // window that belongs to no program under test.
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), screen.left, screen.top, width, height, 0,
                                              0, 0x808080);
    XStoreName(m_display, window, title.c_str());
    XWMHints hints{};
    // An input hint of False asks the window manager not to give this window the keyboard.
    hints.flags = InputHint;
    hints.input = takesKeyboard ? True : False;
    XSetWMHints(m_display, window, &hints);
    XSizeHints place{};
    // User-given position and size ask the window manager to keep the window where it was placed.
    place.flags = USPosition | USSize;
    place.x = screen.left;
    place.y = screen.top;
    place.width = width;
    place.height = height;
    XSetWMNormalHints(m_display, window, &place);
    XMapRaised(m_display, window);
    Flush();
    return window;
}

void XServer::Activate(unsigned long window)
{
    // With no window manager to ask, the window is raised and given the focus directly.
    if (!HasWindowManager()) {
        XMapRaised(m_display, window);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        Flush();
        return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // asked for by a task bar or pager, which a window manager obeys
    e.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, which is where a window manager listens for
    // such requests.
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Flush();
}

void XServer::AskToMaximise(unsigned long window, bool maximised)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(m_display, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = maximised ? 1 : 0;  // add, remove
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 2;  // asked for by a pager or task bar
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Flush();
}

void XServer::PlaceAndMarkMaximised(unsigned long window, const RECT& screen)
{
    // Changes the window itself and writes the state a window manager would write, rather than
    // asking one as AskToMaximise does.
    XMoveResizeWindow(m_display, window, screen.left, screen.top, static_cast<unsigned>(screen.right - screen.left),
                      static_cast<unsigned>(screen.bottom - screen.top));
    const Atom both[] = {XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                         XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    // PropModeReplace drops any other states the window had; the Atom array suits format 32 as
    // Xlib expects it.
    XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(both), 2);
    Flush();
}

std::vector<ShownWindow> XServer::WindowsOf(long pid)
{
    std::vector<ShownWindow> of;
    for (const ShownWindow& w : Windows()) {
        // A window with no _NET_WM_PID property is never counted as the process's own.
        const auto owner = Property<long>(m_display, w.id, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.empty() && owner[0] == pid)
            of.push_back(w);
    }
    return of;
}

bool XServer::NoWindowLeft(long pid, std::string* left)
{
    if (!m_display)
        return true;  // never connected: nothing was shown
    // Polls every 20 ms for up to 10 s, giving windows that are still closing time to leave the
    // server's list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto shown = WindowsOf(pid);
        if (shown.empty())
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            // On timeout each title left is quoted and followed by a space, for the test's failure
            // message.
            for (const ShownWindow& w : shown)
                *left += "\"" + w.title + "\" ";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

unsigned long XServer::Focus()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // PointerRoot is reported as None, like no focus at all.
    return focus == PointerRoot ? None : focus;
}

platform::user::Picture XServer::Icon(unsigned long window)
{
    // Xlib hands 32-bit items as longs: width, height, then the pixels row by row.
    const auto items = Property<long>(m_display, window, "_NET_WM_ICON", XA_CARDINAL);
    platform::user::Picture picture;
    if (items.size() < 2)
        return picture;
    const long width = items[0], height = items[1];
    // The claimed size must fit in the items after the two-item header: a 16 x 16 icon needs 258
    // items; only the first icon in the property is read.
    if (width <= 0 || height <= 0 || static_cast<std::size_t>(width * height) > items.size() - 2)
        return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    for (long i = 0; i < width * height; ++i)
        picture.pixels.push_back(static_cast<std::uint32_t>(items[static_cast<std::size_t>(2 + i)]));
    return picture;
}

void XServer::Hold(unsigned long keysym, bool down)
{
    // Only one half of a key stroke is sent; the caller sends the matching release.
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down ? True : False, CurrentTime);
    Flush();
}

POINT XServer::Pointer()
{
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    // The position is in root coordinates; the window under the pointer and the modifier mask are
    // not used.
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &wx, &wy, &mask);
    return POINT{x, y};
}

platform::user::Picture XServer::Grab(const RECT& screen)
{
    platform::user::Picture picture;
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), screen.left, screen.top, width, height, AllPlanes,
                              ZPixmap);
    // A failed grab returns a picture with no size and no pixels.
    if (!image)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    // The usual 24-bit screen holds the words as we want them; any other goes pixel by pixel.
    const bool asOurs = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width;
        if (asOurs) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
            for (int x = 0; x < width; ++x)
                out[x] = 0xFF000000u | (row[x] & 0xFFFFFFu);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // XGetPixel handles any depth and byte order; Channel then scales each field, so a
            // 5-bit red of 16 comes out as 131.
            const unsigned long p = XGetPixel(image, x, y);
            out[x] = 0xFF000000u | Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8 |
                     Channel(p, image->blue_mask);
        }
    }
    // The image is freed on both paths, after every row has been copied out.
    XDestroyImage(image);
    return picture;
}

}  // namespace xserver_test
