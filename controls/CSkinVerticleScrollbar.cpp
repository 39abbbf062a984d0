/*
 * Draws and runs a bitmap-skinned vertical scroll bar for a list view, mapping between the list's
 * vertical scroll position and the thumb's pixel top. The mouse handlers share three press flags
 * and m_nThumbTop: a press takes capture and sets a flag, the delay and repeat timers turn a held
 * arrow into repeated line scrolls, a release scrolls a line or a page and clears everything, and
 * a drag moves the thumb and scrolls the list by whole items. UpdateThumb recomputes the thumb
 * from the list and repaints; Draw paints from the current m_nThumbTop.
 */
#include "controls/CSkinVerticleScrollbar.h"

#include <cmath>

#include "controls/CMemDCOld.h"

BEGIN_MESSAGE_MAP(CSkinVerticleScrollbar, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {

// Bitmap resources of the bar's parts.
constexpr UINT kBottomCap = 132;
constexpr UINT kDownArrow = 133;
constexpr UINT kTrack = 134;
constexpr UINT kThumb = 135;
constexpr UINT kTopCap = 136;
constexpr UINT kUpArrow = 137;

constexpr int kWidth = 12;
constexpr int kArrowHeight = 26;
constexpr int kCapHeight = 11;
constexpr int kThumbHeight = 26;
constexpr int kThumbFirstTop = 36;
// The thumb's top stays within 36 to H - 62, a travel of H - 98 pixels.
constexpr int kThumbTravelLoss = 98;
constexpr int kThumbLastTopFromBottom = 62;

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT_PTR kDelayTimer = 2;
constexpr UINT kDelayMs = 250;
constexpr UINT kRepeatMs = 50;

// Copies bitmap resource `id`, stretched from its own size to width x height, to (x, y) of `dc`.
void DrawPart(CDC& dc, CDC& parts, UINT id, int x, int y, int width, int height, int sourceWidth, int sourceHeight)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(id))
        return;
    CBitmap* old = parts.SelectObject(&bitmap);
    if (width == sourceWidth && height == sourceHeight)
        dc.BitBlt(x, y, width, height, &parts, 0, 0, SRCCOPY);
    else
        dc.StretchBlt(x, y, width, height, &parts, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
    parts.SelectObject(old);
}

}  // namespace

int CSkinVerticleScrollbar::ClientHeight() const
{
    CRect client;
    GetClientRect(&client);
    return client.Height();
}

CRect CSkinVerticleScrollbar::UpArrow() const { return CRect(0, kCapHeight, kWidth, kCapHeight + kArrowHeight); }

CRect CSkinVerticleScrollbar::DownArrow() const
{
    const int height = ClientHeight();
    return CRect(0, height - kCapHeight - kArrowHeight, kWidth, height - kCapHeight);
}

CRect CSkinVerticleScrollbar::Thumb() const { return CRect(0, m_nThumbTop, kWidth, m_nThumbTop + kThumbHeight); }

// Without a list both report 0, which hides the thumb and keeps UpdateThumb and OnMouseMove from
// touching m_pList.
int CSkinVerticleScrollbar::ScrollLimit() const { return m_pList ? m_pList->GetScrollLimit(SB_VERT) : 0; }
int CSkinVerticleScrollbar::ScrollPos() const { return m_pList ? m_pList->GetScrollPos(SB_VERT) : 0; }

void CSkinVerticleScrollbar::ScrollList(UINT code)
{
    // The list gets the same WM_VSCROLL its own bar would send, so it scrolls itself as it would
    // for that bar.
    if (m_pList != nullptr)
        m_pList->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
}

// Keeps the thumb's top within 36 to H - 62: with H = 300 a top above 237 becomes 238 and one
// below 36 becomes 36.
void CSkinVerticleScrollbar::ClampThumb()
{
    const int height = ClientHeight();
    if (m_nThumbTop + kThumbHeight > height - kCapHeight - kArrowHeight)
        m_nThumbTop = height - kThumbLastTopFromBottom;
    if (m_nThumbTop < kThumbFirstTop)
        m_nThumbTop = kThumbFirstTop;
}

void CSkinVerticleScrollbar::Draw()
{
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int height = client.Height();
    CMemDCOld memory(&dc, client);
    memory.FillSolidRect(&client, RGB(74, 82, 107));
    CDC parts;
    parts.CreateCompatibleDC(&memory);
    const int trackTop = kCapHeight + kArrowHeight;
    DrawPart(memory, parts, kTopCap, 0, 0, kWidth, kCapHeight, kWidth, kCapHeight);
    DrawPart(memory, parts, kUpArrow, 0, kCapHeight, kWidth, kArrowHeight, kWidth, kArrowHeight);
    // The track is a 1-pixel-high bitmap stretched from y 37 to the bottom; the down arrow and the
    // cap are then drawn over its end.
    DrawPart(memory, parts, kTrack, 0, trackTop, kWidth, height - trackTop, kWidth, 1);
    DrawPart(memory, parts, kDownArrow, 0, height - trackTop, kWidth, kArrowHeight, kWidth, kArrowHeight);
    DrawPart(memory, parts, kBottomCap, 1, height - kCapHeight, kCapHeight, kCapHeight, kCapHeight, kCapHeight);
    if (ScrollLimit() != 0)
        DrawPart(memory, parts, kThumb, 0, m_nThumbTop, kWidth, kThumbHeight, kWidth, kThumbHeight);
}

void CSkinVerticleScrollbar::UpdateThumb()
{
    const int limit = ScrollLimit();
    // Without anything to scroll the thumb rests at its first place (and is not drawn).
    if (limit == 0) {
        m_nThumbTop = kThumbFirstTop;
    } else {
        // With H = 300 and a limit of 100 the interval is 202 / 100 = 2.02 pixels per unit, so
        // position 50 puts the top at trunc(101) + 36 = 137.
        m_dbThumbInterval = static_cast<double>(ClientHeight() - kThumbTravelLoss) / limit;
        m_nThumbTop = static_cast<int>(std::trunc(m_dbThumbInterval * ScrollPos())) + kThumbFirstTop;
        ClampThumb();
    }
    Draw();
}

void CSkinVerticleScrollbar::OnPaint()
{
    CPaintDC paint(this);
    Draw();
}

void CSkinVerticleScrollbar::OnLButtonDown(UINT flags, CPoint point)
{
    // Capture keeps the release and the drag moves coming here once the pointer leaves the bar;
    // the delay timer waits 250 ms before a held arrow starts repeating.
    SetCapture();
    if (Thumb().PtInRect(point))
        m_bDragging = true;
    if (DownArrow().PtInRect(point)) {
        m_bDownHeld = true;
        SetTimer(kDelayTimer, kDelayMs);
    }
    if (UpArrow().PtInRect(point)) {
        m_bUpHeld = true;
        SetTimer(kDelayTimer, kDelayMs);
    }
    CStatic::OnLButtonDown(flags, point);
}

void CSkinVerticleScrollbar::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CSkinVerticleScrollbar::OnTimer(UINT_PTR id)
{
    if (id == kDelayTimer) {
        // The delay fires once: after a quick click it finds no arrow held and just ends.
        KillTimer(kDelayTimer);
        if (m_bDownHeld || m_bUpHeld)
            SetTimer(kRepeatTimer, kRepeatMs);
    } else if (id == kRepeatTimer) {
        if (m_bDownHeld) {
            ScrollList(SB_LINEDOWN);
            UpdateThumb();
        }
        if (m_bUpHeld) {
            ScrollList(SB_LINEUP);
            UpdateThumb();
        }
    }
    CStatic::OnTimer(id);
}

void CSkinVerticleScrollbar::OnLButtonUp(UINT flags, CPoint point)
{
    // Resynchronises the thumb with the list first, so a drag ends with the thumb at the list's
    // actual position.
    UpdateThumb();
    KillTimer(kRepeatTimer);
    bool page = true;
    if (UpArrow().PtInRect(point) && m_bUpHeld) {
        ScrollList(SB_LINEUP);
        UpdateThumb();
        page = false;
    }
    if (DownArrow().PtInRect(point) && m_bDownHeld) {
        ScrollList(SB_LINEDOWN);
        UpdateThumb();
        page = false;
    }
    // A page only when the release lands off the thumb, no arrow line was scrolled and no drag was
    // on; the direction comes from which side of the thumb's top the pointer is.
    if (!Thumb().PtInRect(point) && page && !m_bDragging) {
        ScrollList(point.y > m_nThumbTop ? SB_PAGEDOWN : SB_PAGEUP);
        UpdateThumb();
    }
    m_bUpHeld = false;
    m_bDownHeld = false;
    m_bDragging = false;
    ReleaseCapture();
    CStatic::OnLButtonUp(flags, point);
}

void CSkinVerticleScrollbar::OnCaptureChanged(CWnd*)
{
    // Whoever took the capture (a menu, a dialog, the window manager's move) ended the press: the
    // thumb stays where it is and a held arrow stops.
    KillTimer(kDelayTimer);
    KillTimer(kRepeatTimer);
    m_bUpHeld = false;
    m_bDownHeld = false;
    m_bDragging = false;
}

void CSkinVerticleScrollbar::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDragging) {
        m_nThumbTop = point.y - kThumbHeight / 2;
        const int limit = ScrollLimit();
        // Nothing to scroll: the thumb only follows the cursor within its travel.
        if (limit != 0) {
            const int pos = ScrollPos();
            m_dbThumbInterval = static_cast<double>(ClientHeight() - kThumbTravelLoss) / limit;
            // Turns the thumb's top back into a scroll position: with interval 2.02, top 137 gives
            // trunc(101 / 2.02) = 50, and from position 20 the list scrolls by 30 times the first
            // item's height.
            const int target = static_cast<int>(std::trunc((m_nThumbTop - kThumbFirstTop) / m_dbThumbInterval));
            CRect item;
            // m_pList is set here because the limit is nonzero; a failed item query leaves an
            // empty rectangle and so no scroll.
            if (!m_pList->GetItemRect(0, &item, LVIR_BOUNDS))
                item.SetRectEmpty();
            m_pList->Scroll(CSize(0, item.Height() * (target - pos)));
        }
        ClampThumb();
        Draw();
    }
    CStatic::OnMouseMove(flags, point);
}
