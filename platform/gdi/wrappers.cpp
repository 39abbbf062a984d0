// The class library's wrappers of device contexts and drawing objects.
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_objects.h"

namespace {

// One lock guards both the temporary object wrappers and the DC wrapper maps. As a function-local
// static, it is built on first use, so it is ready whenever any wrapper call first reaches it.
std::mutex& wrapperMutex()
{
    static std::mutex m;
    return m;
}

// Temporary wrappers of handles the program did not wrap itself, by handle and wrapper class; they
// never own the handle, and go when its object goes (a paint makes new pens and bitmaps each
// time, so wrappers kept for good would grow without end). Never destroyed: objects go at exit too.
using TemporaryKey = std::pair<HGDIOBJ, const std::type_info*>;
// The map is ordered by handle first and by wrapper type second, so all wrappers of one handle sit
// next to each other. ForgetTemporaryWrappers depends on that order to remove them in one walk.
std::map<TemporaryKey, std::unique_ptr<CGdiObject>>& temporaryWrappers()
{
    static auto* w = new std::map<TemporaryKey, std::unique_ptr<CGdiObject>>;
    return *w;
}

// Gives one shared wrapper per pair of handle and wrapper class, made on the first request and
// returned again on later ones. CPen and CGdiObject wrappers of the same handle are separate
// entries. A null handle returns null without touching the map.
template <class Wrapper, class Handle>
Wrapper* TemporaryWrapper(Handle handle)
{
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(wrapperMutex());
    // operator[] inserts an empty slot for a new pair, which the next lines fill.
    std::unique_ptr<CGdiObject>& w = temporaryWrappers()[TemporaryKey(handle, &typeid(Wrapper))];
    if (!w) {
        w = std::make_unique<Wrapper>();
        w->m_hObject = handle;
    }
    return static_cast<Wrapper*>(w.get());
}

// attached maps a DC to the wrapper the program attached itself and does not own it. temporary
// owns wrappers made by FromHandle for DCs nobody attached, until ForgetWrapper drops them.
struct DcWrappers {
    std::map<HDC, CDC*> attached;
    std::map<HDC, std::unique_ptr<CDC>> temporary;
};
DcWrappers& dcWrappers()
{
    static DcWrappers* w = new DcWrappers;
    return *w;
}

}  // namespace

namespace platform::gdi::detail {

// The object's own address is passed as its handle, so the wrappers keyed by that handle go when
// the object is destroyed.
GdiObject::~GdiObject() { ForgetTemporaryWrappers(this); }

void ForgetTemporaryWrappers(HGDIOBJ object)
{
    // Wrappers are moved out under the lock and destroyed only at the end of the function, after
    // the lock is released. A wrapper destructor that calls back into this layer therefore does
    // not hit the non-recursive wrapperMutex a second time.
    std::vector<std::unique_ptr<CGdiObject>> doomed;
    {
        std::lock_guard<std::mutex> lock(wrapperMutex());
        auto& wrappers = temporaryWrappers();
        // A null type pointer puts the search key at the start of this handle's run of entries.
        auto it = wrappers.lower_bound(TemporaryKey(object, nullptr));
        while (it != wrappers.end() && it->first.first == object) {
            it->second->Detach();  // the object is going already
            doomed.push_back(std::move(it->second));
            it = wrappers.erase(it);
        }
    }
}

std::size_t TemporaryWrapperCount()
{
    std::lock_guard<std::mutex> lock(wrapperMutex());
    return temporaryWrappers().size();
}

// The attached wrapper belongs to the program and is only unlisted. The temporary one has m_hDC
// cleared before it is destroyed outside the lock, so ~CDC finds no DC and does not call DeleteDC
// on a DC already going away.
void ForgetWrapper(HDC dc)
{
    std::unique_ptr<CDC> temporary;
    {
        std::lock_guard<std::mutex> lock(wrapperMutex());
        DcWrappers& w = dcWrappers();
        w.attached.erase(dc);
        auto it = w.temporary.find(dc);
        if (it != w.temporary.end()) {
            temporary = std::move(it->second);
            temporary->m_hDC = nullptr;
            w.temporary.erase(it);
        }
    }
}

}  // namespace platform::gdi::detail

// A null handle returns FALSE and leaves the wrapper as it was. Each Create method below therefore
// returns FALSE exactly when its underlying call yields null.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object) return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

// Detaches first, so the wrapper is empty whatever ::DeleteObject reports.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ h = GetStockObject(index);
    return h ? Attach(h) : FALSE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return TemporaryWrapper<CBrush>(brush); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                       LPCSTR face)
{
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

// Only spec.height is taken from the point conversion, and the DC argument is ignored. PointFont
// receives "" for a null face, while CreateFont receives the face as given.
BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCSTR face, CDC*)
{
    platform::text::FontSpec spec = platform::text::PointFont(tenthsOfPoint, face ? face : "");
    return CreateFont(spec.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, face);
}

CFont* CFont::FromHandle(HFONT font) { return TemporaryWrapper<CFont>(font); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return TemporaryWrapper<CBitmap>(bitmap); }

// The CPaintDC and CClientDC destructors run before this one and detach first. Their DCs therefore
// end through EndPaint or ReleaseDC instead of DeleteDC.
CDC::~CDC()
{
    if (m_hDC) DeleteDC();
}

// Listing the wrapper makes FromHandle return it instead of a temporary one. A later Attach of the
// same DC by another wrapper replaces the entry.
BOOL CDC::Attach(HDC dc)
{
    if (!dc) return FALSE;
    m_hDC = dc;
    std::lock_guard<std::mutex> lock(wrapperMutex());
    dcWrappers().attached[dc] = this;
    return TRUE;
}

// The entry is erased only if it still names this wrapper, so detaching an older wrapper does not
// unlist a newer one attached to the same DC.
HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    if (dc) {
        std::lock_guard<std::mutex> lock(wrapperMutex());
        auto it = dcWrappers().attached.find(dc);
        if (it != dcWrappers().attached.end() && it->second == this) dcWrappers().attached.erase(it);
    }
    return dc;
}

// An unknown or deleted DC gives null. Otherwise the attached wrapper wins, and a temporary
// wrapper is made once per DC and reused until ForgetWrapper drops it.
CDC* CDC::FromHandle(HDC dc)
{
    if (!platform::gdi::detail::FindDC(dc)) return nullptr;
    std::lock_guard<std::mutex> lock(wrapperMutex());
    DcWrappers& w = dcWrappers();
    auto it = w.attached.find(dc);
    if (it != w.attached.end()) return it->second;
    std::unique_ptr<CDC>& t = w.temporary[dc];
    if (!t) {
        t = std::make_unique<CDC>();
        t->m_hDC = dc;
    }
    return t.get();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::DeleteDC()
{
    HDC dc = Detach();
    return dc ? ::DeleteDC(dc) : FALSE;
}

// Returns a temporary wrapper of the previously selected object so the caller can select it back
// later. When there was no previous object, the result is null.
CPen* CDC::SelectObject(CPen* pen) { return TemporaryWrapper<CPen>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)); }
CBrush* CDC::SelectObject(CBrush* brush)
{
    return TemporaryWrapper<CBrush>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* font) { return TemporaryWrapper<CFont>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)); }
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return TemporaryWrapper<CBitmap>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}

// The previous object is wrapped as a plain CGdiObject, which is kept apart from any CPen or
// CBrush wrapper of the same handle.
CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ previous = ::SelectObject(m_hDC, GetStockObject(index));
    return TemporaryWrapper<CGdiObject>(previous);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous{0, 0};
    MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

// The background color stays changed after the call, and a brush is created and deleted on every
// fill. A null rect does nothing.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (!rect) return;
    ::SetBkColor(m_hDC, color);
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

// cx and cy are a width and a height: (10, 20, 30, 40) fills the rectangle from 10,20 to 40,60.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE s{0, 0};
    GetTextExtentPoint32(m_hDC, text, count, &s);
    return CSize(s.cx, s.cy);
}

BOOL CDC::DrawState(CPoint p, CSize size, HICON icon, UINT flags, HBRUSH brush)
{
    // Clears the low four bits of flags and sets DST_ICON there, so whatever type the caller
    // passed is replaced. The icon travels in the lData argument.
    return ::DrawState(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, p.x, p.y, size.cx, size.cy, (flags & ~0xFu) | DST_ICON);
}

BOOL CDC::DrawState(CPoint p, CSize size, HICON icon, UINT flags, CBrush* brush)
{
    return DrawState(p, size, icon, flags, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

// BeginPaint fills m_ps first. If it yields null, Attach stores nothing and the destructor's check
// skips EndPaint.
CPaintDC::CPaintDC(HWND hwnd) : m_hWnd(hwnd) { Attach(BeginPaint(hwnd, &m_ps)); }

CPaintDC::~CPaintDC()
{
    // Detaching before EndPaint unlists the wrapper and clears m_hDC, so the ~CDC that runs
    // afterwards does not delete the DC.
    if (m_hDC) {
        Detach();
        EndPaint(m_hWnd, &m_ps);
    }
}

CClientDC::CClientDC(HWND hwnd) : m_hWnd(hwnd) { Attach(GetDC(hwnd)); }

CClientDC::~CClientDC()
{
    // Detach both clears the wrapper and yields the handle that ReleaseDC needs.
    if (m_hDC) ReleaseDC(m_hWnd, Detach());
}
