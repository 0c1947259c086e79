/*
 * Checks a quad's size rules, when its colours and alpha make it count as tinted, its bounds under
 * pivot and mirroring, and access to its colour by property name.
 */
#include <gtest/gtest.h>

#include "lumen/animation/NumericProperties.h"
#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Error.h"

using lumen::Quad;
using platform::makeRef;
using platform::Rectangle;

TEST(Quad, SizeTintAndBounds) {
    try {
        Quad(0, 10);
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid size: width and height must not be zero");
    }
    auto flipped = makeRef<Quad>(-10, 10);
    // Only zero is refused; a negative width is kept and reported as it is.
    EXPECT_EQ(flipped->getBounds(flipped.get()), Rectangle(0, 0, -10, 10));

    auto q = makeRef<Quad>(20, 10);
    EXPECT_FALSE(q->tinted());
    q->setColor(0xFF0000);
    EXPECT_TRUE(q->tinted());
    q->setVertexColor(1, 0x00FF00);
    // color() doesn't follow a change to corner 1.
    EXPECT_EQ(q->color(), 0xFF0000u);
    // Overwrites every corner, the green one included; otherwise the quad would still be tinted.
    q->setColor(0xFFFFFF);
    EXPECT_FALSE(q->tinted());
    for (double alpha : {0.5, 1.0, 2.0}) {
        q->setAlpha(alpha);
        EXPECT_EQ(q->tinted(), alpha < 1.0) << alpha;
    }
    q->setVertexAlpha(2, 0.5);
    EXPECT_TRUE(q->tinted());
    EXPECT_EQ(q->getVertexAlpha(2), 0.5);

    // In the parent, without rotation: the fast path, mirrored by a negative scale.
    auto parent = makeRef<lumen::Sprite>();
    parent->addChild(q);
    q->setX(100);
    q->setY(50);
    q->setPivotX(10);
    q->setPivotY(10);
    q->setScaleX(-2);
    // Across, 0 to 20 less the pivot is -10 to 10, times -2 and moved by 100 gives 80 to 120.
    // Down, -10 to 0 moved by 50 gives 40 to 50.
    EXPECT_EQ(q->bounds(), Rectangle(80, 40, 40, 10));
    // The general path agrees.
    EXPECT_EQ(q->getBounds(nullptr), Rectangle(80, 40, 40, 10));
}

TEST(Quad, ColourIsTweenableByName) {
    auto q = makeRef<Quad>(1, 1);
    const lumen::NumericProperty* color = lumen::NumericProperties::find(*q, "color");
    ASSERT_NE(color, nullptr);
    color->set(*q, "color", 0xFF8000);
    EXPECT_EQ(q->color(), 0xFF8000u);
    EXPECT_EQ(color->get(*q, "color"), 0xFF8000);
}
