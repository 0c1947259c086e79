#pragma once
// The covered pixels of a triangle, row after row: shared by the pixel-by-pixel fill and the wide
// spans, which walk whole triangles on their own.

#include <algorithm>
#include <cstdint>

namespace platform::gpu::soft {

inline int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// A triangle's three edges in 1/256 pixel: edge i runs from (xa, ya) by (edx, edy); bias is 0 for
// the top and left edges, which own the pixel centres lying exactly on them, −1 for the others.
struct Edges {
    int64_t edx[3], edy[3], xa[3], ya[3], bias[3];
};

// The covered pixels of one row after another, from a first row down. On row py the edge values
// at px = 0 are c = edx·(256·py + 128 − ya) − edy·(128 − xa); a pixel px is covered when every
// c + bias + sx·px ≥ 0, sx = −256·edy. So an edge with sx > 0 bounds the row on the left at
// ceil(−cb / sx) = −floor(cb / sx), one with sx < 0 on the right at floor(cb / −sx), and a
// horizontal one covers all or nothing. cb grows by 256·edx per row, so each floor(cb / d) is
// carried from row to row with its remainder: exact, and without a division per row.
class RowWalker {
public:
    RowWalker(const Edges& t, int py) {
        for (int i = 0; i < 3; ++i) {
            Edge& e = mEdges[i];
            c[i] = t.edx[i] * (256 * int64_t(py) + 128 - t.ya[i]) - t.edy[i] * (128 - t.xa[i]);
            e.step = 256 * t.edx[i];
            const int64_t cb = c[i] + t.bias[i], sx = -256 * t.edy[i];
            e.side = sx > 0 ? 1 : sx < 0 ? -1 : 0;
            if (e.side == 0) {
                // Only the sign counts; as floor(cb / 1) it steps with the others' arithmetic.
                e.floor = cb;
                e.stepFloor = e.step;
                continue;
            }
            e.d = sx > 0 ? sx : -sx;
            e.floor = floorDiv(cb, e.d);
            e.rem = cb - e.floor * e.d;
            e.stepFloor = floorDiv(e.step, e.d);
            e.stepRem = e.step - e.stepFloor * e.d;
        }
    }

    // The covered pixels [lo, hi] of the current row inside [bx0, bx1]; false when it has none.
    bool span(int bx0, int bx1, int& lo, int& hi) const {
        // Without branches: a triangle's edges differ in kind, and so do the next one's.
        int64_t l = bx0, h = bx1;
        bool empty = false;
        for (const Edge& e : mEdges) {
            l = std::max(l, e.side > 0 ? -e.floor : INT64_MIN);
            h = std::min(h, e.side < 0 ? e.floor : INT64_MAX);
            empty |= (e.side == 0) & (e.floor < 0);
        }
        lo = int(l);
        hi = int(h);
        return !empty && l <= h;
    }

    void next() {
        for (int i = 0; i < 3; ++i) {
            Edge& e = mEdges[i];
            c[i] += e.step;
            // Without a branch: whether the remainder carries is as good as random.
            e.rem += e.stepRem;
            const int64_t carry = e.rem >= e.d;
            e.rem -= carry * e.d;
            e.floor += e.stepFloor + carry;
        }
    }

    int64_t c[3];  // the edge values at px = 0 of the current row

private:
    struct Edge {
        int side = 0;                 // 1: a left bound, −1: a right bound, 0: horizontal
        int64_t d = 1;                // |sx|
        int64_t floor = 0, rem = 0;   // cb = floor·d + rem, 0 ≤ rem < d (horizontal: d = 1)
        int64_t step = 0;             // of cb per row
        int64_t stepFloor = 0, stepRem = 0;
    };
    Edge mEdges[3];
};

}  // namespace platform::gpu::soft
