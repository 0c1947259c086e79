#pragma once
// The box a host shows its notices and messages in, read back from the pixels the overlay painter
// gives it: whether each line its text field lays out is drawn whole inside the box. A line drawn at
// another size than it was laid out at runs past the field, which cuts it there, or drops out of
// the field altogether.
//
//   EXPECT_TRUE(testsupport::noticeBoxDrawnWhole(host.stage()));
//   savePicture(testsupport::paintOverlay(host.stage()));   // the whole stage's overlay, to look at

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/OverlayPainter.h"
#include "platform/native/NativeDisplay.h"
#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"

namespace testsupport {

namespace noticebox {

using namespace platform;

// A rectangle of whole pixels, rounded as the painter rounds edges: [left, right) × [top, bottom).
struct Pixels {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool contains(long x, long y) const { return x >= left && x < right && y >= top && y < bottom; }
};

inline Pixels pixelsOf(double x, double y, double width, double height) {
    return {std::lround(x), std::lround(y), std::lround(x + width), std::lround(y + height)};
}

struct Found {
    struct Field {
        const NativeTextField* field;
        Pixels pixels;
        double scale;  // the one it shows at, upright
    };
    std::vector<Field> fields;
    std::vector<Pixels> rects;
    std::vector<NativeShape*> shapes;
};

// The text fields and filled rectangles of the visible display list, placed on the stage as the
// painter places them (positions and scales adding up along the parent chain; the stage's own are
// not counted).
inline void collect(NativeDisplayObject& object, double x, double y, double scaleX, double scaleY, Found& found) {
    if (!object.visible()) return;
    if (auto* field = dynamic_cast<const NativeTextField*>(&object))
        found.fields.push_back({field, pixelsOf(x, y, field->width() * scaleX, field->height() * scaleY), scaleY});
    if (auto* shape = dynamic_cast<NativeShape*>(&object)) {
        found.shapes.push_back(shape);
        for (const auto& r : shape->graphics().filledRects())
            if (r.alpha > 0)
                found.rects.push_back(pixelsOf(x + r.rect.x * scaleX, y + r.rect.y * scaleY, r.rect.width * scaleX,
                                               r.rect.height * scaleY));
    }
    if (auto* container = dynamic_cast<NativeDisplayObjectContainer*>(&object))
        for (int32_t i = 0; i < container->numChildren(); ++i) {
            NativeDisplayObject& child = *container->getChildAt(i);
            collect(child, x + scaleX * child.x(), y + scaleY * child.y(), scaleX * child.scaleX(),
                    scaleY * child.scaleY(), found);
        }
}

inline Found collect(NativeStage& stage) {
    Found found;
    collect(stage, 0, 0, 1, 1, found);
    return found;
}

}  // namespace noticebox

// Paints the stage's overlay on black, as the host paints it over a frame.
inline std::vector<uint32_t> paintOverlay(const platform::NativeStage& stage) {
    using namespace platform;
    std::vector<uint32_t> pixels(size_t(stage.stageWidth()) * size_t(stage.stageHeight()), 0xFF000000u);
    OverlayPainter().paint(stage, pixels.data(), stage.stageWidth(), stage.stageHeight());
    return pixels;
}

// The lines the notice box on the stage lays out; none without one.
inline std::vector<std::string> noticeBoxLines(platform::NativeStage& stage) {
    const noticebox::Found found = noticebox::collect(stage);
    return found.fields.size() == 1 ? found.fields[0].field->lines() : std::vector<std::string>{};
}

// Success when the stage shows one notice box, its text on as many runs of rows as the field has
// lines with words (a gap of less than a fifth of the type size, such as the one between an i's
// dot and its stem, ends no line), none with ink on the outermost pixels of the field, where the
// text is cut, and none outside the box.
//
// Only the box and a small margin around it are painted, and the text alone: the stage's children
// are moved by the corner of that window while it is painted (by whole pixels, which round as they
// did) and its shapes, the box and the shade, hidden, so that the text is white on black. Then a
// check costs what the box's text does, whatever the stage's size.
inline ::testing::AssertionResult noticeBoxDrawnWhole(platform::NativeStage& stage) {
    using namespace noticebox;
    const Found found = collect(stage);
    if (found.fields.size() != 1)
        return ::testing::AssertionFailure() << found.fields.size() << " text fields on the stage, not one notice box";
    const NativeTextField& field = *found.fields[0].field;
    const Pixels text = found.fields[0].pixels;
    // The box: the smallest filled rectangle around the field (the shade behind it covers the stage).
    const Pixels* box = nullptr;
    for (const Pixels& r : found.rects)
        if (r.left <= text.left && r.top <= text.top && r.right >= text.right && r.bottom >= text.bottom &&
            (!box || (r.right - r.left) * (r.bottom - r.top) < (box->right - box->left) * (box->bottom - box->top)))
            box = &r;
    if (!box) return ::testing::AssertionFailure() << "no box around the notice's text";

    constexpr long MARGIN = 4;
    const Pixels window{std::max(0L, box->left - MARGIN), std::max(0L, box->top - MARGIN),
                        std::min<long>(stage.stageWidth(), box->right + MARGIN),
                        std::min<long>(stage.stageHeight(), box->bottom + MARGIN)};
    const long width = window.right - window.left, height = window.bottom - window.top;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF000000u);
    {
        auto move = [&](double by) {
            for (int32_t i = 0; i < stage.numChildren(); ++i) {
                NativeDisplayObject& child = *stage.getChildAt(i);
                child.setX(child.x() - by * double(window.left));
                child.setY(child.y() - by * double(window.top));
            }
        };
        for (NativeShape* shape : found.shapes) shape->setVisible(false);
        move(1);
        OverlayPainter().paint(stage, pixels.data(), int(width), int(height));
        move(-1);
        for (NativeShape* shape : found.shapes) shape->setVisible(true);
    }
    // In stage pixels.
    auto ink = [&](long x, long y) {
        const uint32_t p = pixels[size_t(y - window.top) * size_t(width) + size_t(x - window.left)];
        return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) > 0x60;
    };

    std::ostringstream faults;
    long outside = 0;
    std::vector<bool> inkedRows(size_t(window.bottom), false);
    for (long y = window.top; y < window.bottom; ++y)
        for (long x = window.left; x < window.right; ++x) {
            if (!ink(x, y)) continue;
            inkedRows[size_t(y)] = true;
            if (!box->contains(x, y)) ++outside;
        }
    if (outside) faults << "\n  " << outside << " pixels of text outside the box";

    // The outermost pixels of the field, where the painter cuts what runs past it.
    const Pixels clip{std::max(window.left, text.left), std::max(window.top, text.top), std::min(window.right, text.right),
                      std::min(window.bottom, text.bottom)};
    auto edgeInk = [&](const char* side, long x0, long y0, long x1, long y1) {
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x)
                if (ink(x, y)) {
                    faults << "\n  text cut at the field's " << side << " edge (" << x << ", " << y << ")";
                    return;
                }
    };
    edgeInk("top", clip.left, clip.top, clip.right - 1, clip.top);
    edgeInk("bottom", clip.left, clip.bottom - 1, clip.right - 1, clip.bottom - 1);
    edgeInk("left", clip.left, clip.top, clip.left, clip.bottom - 1);
    edgeInk("right", clip.right - 1, clip.top, clip.right - 1, clip.bottom - 1);

    size_t worded = 0;
    for (const std::string& line : field.lines())
        if (line.find_first_not_of(' ') != std::string::npos) ++worded;
    const double smallGap = field.defaultTextFormat().size * found.fields[0].scale / 5;
    size_t runs = 0;
    long lastInked = -1000000;
    for (long y = window.top; y < window.bottom; ++y) {
        if (!inkedRows[size_t(y)]) continue;
        if (double(y - lastInked - 1) >= smallGap) ++runs;
        lastInked = y;
    }
    if (runs != worded) faults << "\n  " << runs << " lines drawn of the " << worded << " laid out";

    if (faults.str().empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the notice box on the " << stage.stageWidth() << " x " << stage.stageHeight() << " stage (box "
            << box->left << ", " << box->top << " to " << box->right << ", " << box->bottom << "; text field "
            << text.left << ", " << text.top << " to " << text.right << ", " << text.bottom << "):" << faults.str()
            << "\n  its lines:";
    for (const std::string& line : field.lines()) failure << "\n    \"" << line << "\"";
    return failure;
}

}  // namespace testsupport
