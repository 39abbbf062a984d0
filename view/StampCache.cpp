#include "view/StampCache.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/wgl/wgl.h"

namespace {

using platform::wgl::PixelInversion;

// RGBA pixels of a part of the framebuffer, rows bottom first.
std::vector<std::uint8_t> ReadPixels(const ViewRect& box)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(box.w) * box.h * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(box.x, box.y, box.w, box.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    return pixels;
}

// The pixels of the box that a drawing changed, a bit each in glBitmap's layout; none when one on
// the box's edge changed, as the drawing may reach beyond the box.
std::optional<std::vector<std::uint8_t>> ChangedPixels(const ViewRect& box, const std::vector<std::uint8_t>& before,
                                                       const std::vector<std::uint8_t>& after)
{
    const int rowBytes = (box.w + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * box.h, 0);
    for (int r = 0; r < box.h; ++r) {
        for (int c = 0; c < box.w; ++c) {
            const std::size_t i = (static_cast<std::size_t>(r) * box.w + c) * 4;
            if (std::equal(&before[i], &before[i] + 4, &after[i]))
                continue;
            if (r == 0 || c == 0 || r == box.h - 1 || c == box.w - 1)
                return std::nullopt;
            bits[static_cast<std::size_t>(r) * rowBytes + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
        }
    }
    return bits;
}

bool Meet(const ViewRect& a, const ViewRect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Within(const ViewRect& inner, const ViewRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

ViewRect Moved(const ViewRect& r, POINT by)
{
    return ViewRect{r.x + by.x, r.y + by.y, r.w, r.h};
}

}  // namespace

StampCache::StampCache(DrawShape draw) : m_draw(std::move(draw)) {}

std::size_t StampCache::KeyHash::operator()(const Key& key) const
{
    std::size_t h = 0;
    const Shape& s = key.shape;
    // The line state is left out: it seldom differs between stamps.
    for (int v : {static_cast<int>(s.kind), s.w, s.h, std::bit_cast<int>(s.radius), static_cast<int>(s.segments), s.cross,
                  key.across, key.up, key.anchorX, key.anchorY, key.viewport.x, key.viewport.y, key.viewport.w,
                  key.viewport.h, key.source.x, key.source.y, key.source.w, key.source.h})
        h = h * 1000003u ^ static_cast<unsigned>(v);
    return h;
}

const StampCache::FrameState& StampCache::Frame()
{
    if (m_frame)
        return *m_frame;
    m_frame = FrameState{};
    FrameState& f = *m_frame;
    f.inverting = PixelInversion::Applies();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    f.viewport = ViewRect{viewport[0], viewport[1], viewport[2], viewport[3]};
    // The window may have grown since the frame began; its framebuffer keeps its size till the
    // next frame, and a stamp read back past it would lack the pixels there.
    int width = 0, height = 0;
    platform::wgl::CurrentFramebufferSize(&width, &height);
    const int left = std::max(f.viewport.x, 0), bottom = std::max(f.viewport.y, 0);
    const int right = std::min(f.viewport.x + f.viewport.w, width), top = std::min(f.viewport.y + f.viewport.h, height);
    f.room = ViewRect{left, bottom, right - left, top - bottom};
    LineState& l = f.lines;
    l.stipple = glIsEnabled(GL_LINE_STIPPLE);
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &l.pattern);
    glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &l.repeat);
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    l.frontMode = modes[0];
    l.backMode = modes[1];
    glGetFloatv(GL_LINE_WIDTH, &l.width);
    l.smoothLines = glIsEnabled(GL_LINE_SMOOTH);
    l.smoothPolygons = glIsEnabled(GL_POLYGON_SMOOTH);
    return f;
}

std::pair<StampCache::Key, POINT> StampCache::Place(const Placed& placed, const ViewRect& s, const FrameState& frame)
{
    const ViewRect& p = frame.viewport;
    Key key;
    key.shape = placed.shape;
    key.lines = frame.lines;
    const int x = placed.anchor.x, y = placed.anchor.y;
    // A whole scale puts every image point on a window pixel's corner (up to a rounding far below
    // the rasterizer's sub-pixel steps), and the line stipple starts afresh with each line: the
    // pixels a drawing inverts move with it. Any other scale, across or up, puts them on fractions
    // of pixels that change from place to place.
    if (s.w > 0 && s.h > 0 && p.w % s.w == 0 && p.h % s.h == 0) {
        key.across = p.w / s.w;
        key.up = p.h / s.h;
        return {key, POINT{p.x + (x - s.x) * key.across, p.y + p.h - (y - s.y) * key.up}};
    }
    key.anchorX = x;
    key.anchorY = y;
    key.viewport = p;
    key.source = s;
    return {key, POINT{0, 0}};
}

ViewRect StampCache::WindowBox(const Placed& placed, const ViewRect& s, const ViewRect& p)
{
    // A pixel changed on the box's edge would mean the drawing reaches further.
    constexpr int kMargin = 3;
    const Shape& shape = placed.shape;
    const POINT a = placed.anchor;
    POINT from = a, to{a.x + shape.w, a.y + shape.h};
    if (shape.kind == Kind::Marker) {
        const int reach = std::max(static_cast<int>(static_cast<unsigned>(shape.radius)), std::abs(shape.cross));
        from = POINT{a.x - reach, a.y - reach};
        to = POINT{a.x + reach, a.y + reach};
    }
    // An empty source (no image yet) maps as a one-pixel one, as the renderer maps it.
    const double sw = s.w ? s.w : 1, sh = s.h ? s.h : 1;
    auto column = [&](int x) { return static_cast<int>(std::floor(p.x + (x - s.x) * p.w / sw)); };
    auto row = [&](int y) { return static_cast<int>(std::floor(p.y + p.h - (y - s.y) * p.h / sh)); };
    return ViewRect{std::min(column(from.x), column(to.x)) - kMargin, std::min(row(from.y), row(to.y)) - kMargin,
                    std::abs(column(to.x) - column(from.x)) + 2 * kMargin + 1,
                    std::abs(row(to.y) - row(from.y)) + 2 * kMargin + 1};
}

void StampCache::Stamp(const Placed& placed, const ViewRect& source)
{
    const FrameState& frame = Frame();
    if (!frame.inverting) {
        m_draw(placed);
        return;
    }
    const auto [key, origin] = Place(placed, source, frame);
    const auto found = m_index.find(key);
    const bool known = found != m_index.end();
    const ViewRect box = known ? Moved(found->second->box, origin) : WindowBox(placed, source, frame.viewport);
    if (!Within(box, frame.room)) {
        m_draw(placed);
        return;
    }
    if (!known) {
        m_met.push_back(Met{key, placed, box, origin});
        return;
    }
    m_learnt.splice(m_learnt.begin(), m_learnt, found->second);
    PixelInversion::OfThisThread().Add(box.x, box.y, box.w, box.h, (box.w + 7) / 8, found->second->bits.data());
}

void StampCache::Draw()
{
    m_frame.reset();
    PixelInversion::OfThisThread().Draw();
    if (!m_met.empty())
        LearnMet();
}

void StampCache::LearnMet()
{
    std::vector<const Met*> learning;
    std::vector<const Met*> drawnOnly;
    for (const Met& m : m_met) {
        const bool first = std::none_of(learning.begin(), learning.end(),
                                        [&](const Met* o) { return o->key == m.key || Meet(o->box, m.box); });
        (first ? learning : drawnOnly).push_back(&m);
    }
    // They were met under an inverting operation; the ones not learnt go first, out of the way.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_INVERT);
    for (const Met* m : drawnOnly)
        m_draw(m->placed);
    std::vector<std::vector<std::uint8_t>> before;
    for (const Met* m : learning)
        before.push_back(ReadPixels(m->box));
    for (const Met* m : learning)
        m_draw(m->placed);
    glPopAttrib();
    for (std::size_t k = 0; k < learning.size(); ++k) {
        const Met& m = *learning[k];
        std::optional<std::vector<std::uint8_t>> bits = ChangedPixels(m.box, before[k], ReadPixels(m.box));
        if (bits)
            Keep(Learnt{m.key, Moved(m.box, POINT{-m.origin.x, -m.origin.y}), std::move(*bits)});
    }
    m_met.clear();
}

void StampCache::Keep(Learnt learnt)
{
    m_bytes += BytesOf(learnt);
    m_learnt.push_front(std::move(learnt));
    m_index.emplace(m_learnt.front().key, m_learnt.begin());
    while (Bytes() > kBudget && !m_learnt.empty()) {
        m_bytes -= BytesOf(m_learnt.back());
        m_index.erase(m_learnt.back().key);
        m_learnt.pop_back();
    }
}

std::size_t StampCache::BytesOf(const Learnt& learnt)
{
    // The list's node (two links) and the index's (a link and the hash it keeps).
    constexpr std::size_t kLinks = 4 * sizeof(void*);
    return sizeof(Learnt) + sizeof(decltype(m_index)::value_type) + kLinks + learnt.bits.capacity();
}

std::size_t StampCache::Bytes() const
{
    return m_bytes + m_index.bucket_count() * sizeof(void*);
}
