// Stamps: the markers, outlines and lines that the thermal scene draws under an inverting logic
// operation, many of them frame after frame. The first time a stamp is met it is drawn and the
// pixels it inverted are read back from the framebuffer; every later time they are only gathered
// into the thread's inversion mask, which inverts them, with the texts, in a draw or two: the
// software renderer draws the lines at many times that cost. Where the view shows an image pixel
// as a whole number of window pixels, a drawing's pixels move with it by whole pixels, so a stamp
// learnt once serves its shape anywhere in the view; at any other scale only at the same place.
// The stamps learnt are kept within kBudget bytes, the least recently used given up first.
//
// Threads: the renderer's, with its context current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kernel/win_types.h"
#include "view/RenderView.h"

class StampCache {
public:
    enum class Kind { Marker, Outline, Line };
    // What is drawn from the anchor, in image pixels: a marker's circle (radius, segments) and
    // cross (its arms' length); an outline's width and height; a line's reach to its end.
    struct Shape {
        Kind kind = Kind::Line;
        int w = 0;
        int h = 0;
        float radius = 0;
        std::uint32_t segments = 0;
        int cross = 0;
        bool operator==(const Shape&) const = default;
    };
    // A shape at its anchor in a view.
    struct Placed {
        Shape shape;
        POINT anchor{0, 0};
        int view = 0;
    };
    // Draws a shape with the renderer's lines, in the current drawing state.
    using DrawShape = std::function<void(const Placed&)>;

    // What the stamps learnt may take: their bitmaps, records and index.
    static constexpr std::size_t kBudget = std::size_t{4} << 20;

    explicit StampCache(DrawShape draw);

    // Gathers the shape's pixels where they are known, else keeps it for Draw. It draws at once
    // outside an inverting operation, and where it reaches past the viewport or the framebuffer
    // (lines clipped there may take other pixels than whole ones). `source`: the image pixels the
    // view's viewport shows.
    void Stamp(const Placed& placed, const ViewRect& source);
    // Inverts the gathered pixels, then draws the stamps met for the first time and learns them,
    // with two reads of the framebuffer for all. Run before the viewport, how lines are drawn or
    // the inverting operation changes, and before the frame ends.
    void Draw();
    // What the stamps learnt take, as kBudget counts it (the allocator's own overhead aside).
    std::size_t Bytes() const;

private:
    // How lines and polygons are drawn, as far as their pixels go.
    struct LineState {
        bool stipple = false;
        int pattern = 0;
        int repeat = 0;
        int frontMode = 0;
        int backMode = 0;
        float width = 0;
        bool smoothLines = false;
        bool smoothPolygons = false;
        bool operator==(const LineState&) const = default;
    };
    // What a stamp's pixels depend on. Where the view's scale is whole: the shape, the window
    // pixels an image pixel takes across and up, and the lines. Else across and up are 0, and the
    // anchor, viewport and source say where it is.
    struct Key {
        Shape shape;
        int across = 0;
        int up = 0;
        int anchorX = 0;
        int anchorY = 0;
        ViewRect viewport;
        ViewRect source;
        LineState lines;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    // The drawing state that stamps depend on, asked at the first stamp of a frame (after a Draw).
    struct FrameState {
        bool inverting = false;
        ViewRect viewport;
        ViewRect room;  // the part of the viewport inside the framebuffer the frame draws into
        LineState lines;
    };
    // A stamp learnt: the pixels it inverts, a bit each in glBitmap's layout of its box (window
    // pixels, y up, counted from its origin).
    struct Learnt {
        Key key;
        ViewRect box;
        std::vector<std::uint8_t> bits;
    };
    // A stamp met for the first time: its box in window pixels, and the window pixel it is placed
    // from (that of its anchor where the scale is whole, else the window's corner).
    struct Met {
        Key key;
        Placed placed;
        ViewRect box;
        POINT origin;
    };
    using LearntList = std::list<Learnt>;

    const FrameState& Frame();
    // The key and the origin of a shape placed in the view showing `source`.
    static std::pair<Key, POINT> Place(const Placed& placed, const ViewRect& source, const FrameState& frame);
    // The window pixels of the image area a shape covers, with room to spare, where the view
    // shows `source` in `viewport`.
    static ViewRect WindowBox(const Placed& placed, const ViewRect& source, const ViewRect& viewport);
    // Draws the new stamps, and learns one of each that lies apart from the others; the others
    // are learnt when they come again.
    void LearnMet();
    void Keep(Learnt learnt);
    static std::size_t BytesOf(const Learnt& learnt);

    DrawShape m_draw;
    std::optional<FrameState> m_frame;
    LearntList m_learnt;  // the most recently used first
    std::unordered_map<Key, LearntList::iterator, KeyHash> m_index;
    std::size_t m_bytes = 0;  // of the learnt stamps and their index entries
    std::vector<Met> m_met;
};
