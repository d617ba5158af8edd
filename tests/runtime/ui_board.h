// A surface with its canvas for pixel tests, and probes over its pixels.
#ifndef VYR_TESTS_RUNTIME_UI_BOARD_H
#define VYR_TESTS_RUNTIME_UI_BOARD_H

#include <cstdint>
#include <ostream>

#include "rt_ui.h"

// The pixels of one colour: their bounding box (l <= x < r, t <= y < b) and their number.
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
    long count = 0;
    bool operator==(const Box& o) const {
        return l == o.l && t == o.t && r == o.r && b == o.b && count == o.count;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.l << "," << b.t << " .. " << b.r << "," << b.b << ") n=" << b.count;
}

class Board {
  public:
    Board(int w, int h)
        : surface_(vyr_skia_surface_create(w, h)), canvas_(vyr_skia_canvas_create(surface_)) {}
    ~Board() {
        vyr_skia_canvas_destroy(canvas_);
        vyr_skia_surface_destroy(surface_);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    VyrCanvas* canvas() const { return canvas_; }
    VyrSurface* surface() const { return surface_; }
    int width() const { return surface_->width; }
    int height() const { return surface_->height; }

    // The pixel as 0xRRGGBB (the stored bytes are blue, green, red, unused).
    uint32_t at(int x, int y) const {
        const uint8_t* p = bytes() + (size_t(y) * size_t(width()) + size_t(x)) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(surface_->pixels); }

    // Every pixel black, drawn without transform or clip.
    void clear() {
        for (int y = 0; y < height(); y++)
            for (int x = 0; x < width(); x++) set_black(x, y);
    }

    Box box_of(uint32_t rgb) const {
        Box box{width(), height(), 0, 0, 0};
        for (int y = 0; y < height(); y++) {
            for (int x = 0; x < width(); x++) {
                if (at(x, y) != rgb) continue;
                box.count++;
                if (x < box.l) box.l = x;
                if (y < box.t) box.t = y;
                if (x + 1 > box.r) box.r = x + 1;
                if (y + 1 > box.b) box.b = y + 1;
            }
        }
        if (box.count == 0) box = Box{};
        return box;
    }

  private:
    void set_black(int x, int y) {
        uint8_t* p =
            static_cast<uint8_t*>(surface_->pixels) + (size_t(y) * size_t(width()) + x) * 4;
        p[0] = p[1] = p[2] = 0;
    }
    VyrSurface* surface_;
    VyrCanvas* canvas_;
};

#endif  // VYR_TESTS_RUNTIME_UI_BOARD_H
