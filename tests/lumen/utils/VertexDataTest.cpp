/*
 * Exercises VertexData, which packs each vertex into eight doubles, through its layout, colours,
 * range operations, errors and text form. Where the stored form matters the tests read rawData
 * directly, with red at offset 2 and alpha at offset 5 of a vertex. Under premultiplied alpha the
 * stored colour is scaled by alpha, so setting one affects how the other is kept.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lumen/utils/VertexData.h"
#include "platform/core/Error.h"

using lumen::VertexData;
using platform::Matrix;
using platform::Point;
using platform::Rectangle;
using platform::Vector3D;

TEST(VertexData, LayoutAndGrowth) {
    VertexData data(4);
    ASSERT_EQ(data.rawData().size(), 32u);
    // Offset 5 of each group of eight is alpha, so new vertices are opaque and otherwise zero.
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(data.rawData()[i], i % 8 == 5 ? 1.0 : 0.0) << i;
    EXPECT_TRUE(data.tinted());  // black

    data.setUniformColor(0xFFFFFF);
    EXPECT_FALSE(data.tinted());
    // Growth adds vertices 4 and 5, whose alphas lie at 4 * 8 + 5 = 37 and 5 * 8 + 5 = 45. They
    // start black, which makes the data tinted again.
    data.setNumVertices(6);
    EXPECT_EQ(data.rawData()[37], 1.0);
    EXPECT_EQ(data.rawData()[45], 1.0);
    EXPECT_EQ(data.getColor(3), 0xFFFFFFu);  // kept
    EXPECT_TRUE(data.tinted());
    EXPECT_FALSE(VertexData(0).tinted());

    // Source and target are the same object, so the source's values must survive the growth of the
    // array; vertex 6 is then a copy of vertex 0.
    data.append(data);
    EXPECT_EQ(data.numVertices(), 12);
    EXPECT_EQ(data.getColor(6), 0xFFFFFFu);
}

TEST(VertexData, ColoursInBothAlphaModes) {
    VertexData pma(2, true), straight(2, false);
    // Premultiplied data keeps alpha at 0.001 or more, because with zero the colour would be
    // multiplied away. Red is stored as 1.0 * 0.001 and divided back on reading.
    pma.setColorAndAlpha(0, 0xFF8000, 0.0);
    EXPECT_EQ(pma.getAlpha(0), 0.001);
    EXPECT_DOUBLE_EQ(pma.rawData()[2], 0.001);
    EXPECT_EQ(pma.getColor(0), 0xFF8000u);  // readable on an invisible vertex

    pma.setAlpha(1, 0.0);
    straight.setAlpha(1, 0.0);
    EXPECT_EQ(pma.getAlpha(1), 0.001);
    EXPECT_EQ(straight.getAlpha(1), 0.0);

    // Premultiplied storage, and the switch there and back.
    straight.setColorAndAlpha(0, 0x804020, 0.5);
    straight.setColorAndAlpha(1, 0xFF0000, 1.0);
    straight.setAlpha(1, 0.0);
    // By default the switch rewrites the stored colours: red 0x80 at alpha 0.5 is kept as 128 /
    // 255 * 0.5.
    straight.setPremultipliedAlpha(true);
    EXPECT_DOUBLE_EQ(straight.rawData()[2], 0x80 / 255.0 * 0.5);
    EXPECT_EQ(straight.rawData()[10], 0.0);  // alpha 0 takes the colour away
    straight.setPremultipliedAlpha(false);
    EXPECT_EQ(straight.getColor(0), 0x804020u);
    EXPECT_EQ(straight.rawData()[10], 0.0);  // and it stays away

    // Premultiplied data with alpha 0 reads black.
    VertexData flagged(1, false);
    flagged.setColor(0, 0xFFFFFF);
    flagged.setAlpha(0, 0.0);
    // The second argument, false, changes only the flag and leaves the stored white alone. That
    // puts alpha 0 into premultiplied data, where dividing the colour back is impossible.
    flagged.setPremultipliedAlpha(true, false);
    EXPECT_EQ(flagged.getColor(0), 0u);
}

TEST(VertexData, CopiesRangesAndBounds) {
    VertexData data(4);
    for (int i = 0; i < 4; ++i) {
        data.setPosition(i, i * 10, i * 20);
        data.setTexCoords(i, i / 4.0, 1 - i / 4.0);
        data.setAlpha(i, 1.0 - i / 10.0);
    }
    // The arguments are a start and a count, so this takes vertices 1 and 2. A count beyond the
    // end, as in clone(2, 99), is cut to what is left.
    auto part = data.clone(1, 2);
    ASSERT_EQ(part->numVertices(), 2);
    EXPECT_EQ(part->getPosition(0), Point(10, 20));
    EXPECT_EQ(part->getTexCoords(1), Point(0.5, 0.5));
    EXPECT_EQ(data.clone(2, 99)->numVertices(), 2);

    // Without a count only one vertex is scaled: 0.8 * 0.5 = 0.4, while vertex 3 keeps 0.7.
    data.scaleAlpha(2, 0.5);
    EXPECT_DOUBLE_EQ(data.getAlpha(2), 0.4);
    EXPECT_DOUBLE_EQ(data.getAlpha(3), 0.7);
    data.scaleAlpha(0, 1.0, -1);
    EXPECT_DOUBLE_EQ(data.getAlpha(0), 1.0);

    VertexData target(6);
    const Matrix shift(2, 0, 0, 1, 5, 7);
    // Vertices 1 and 2 land at 2 and 3. The matrix moves (10, 20) to (2 * 10 + 5, 20 + 7), texture
    // coordinates are copied unchanged, and vertex 4 is not touched.
    data.copyTransformedTo(target, 2, &shift, 1, 2);
    EXPECT_EQ(target.getPosition(2), Point(25, 27));
    EXPECT_EQ(target.getTexCoords(3), Point(0.5, 0.5));
    EXPECT_EQ(target.getPosition(4), Point(0, 0));

    EXPECT_EQ(data.getBounds(), Rectangle(0, 0, 30, 60));
    // The two moved points are (25, 27) and (45, 47), hence a size of 20 by 20.
    EXPECT_EQ(data.getBounds(&shift, 1, 2), Rectangle(25, 27, 20, 20));
    EXPECT_EQ(VertexData(0).getBounds(), Rectangle());
    // Empty data counts as the single point (0, 0), so a matrix shifts even its empty bounds.
    const Matrix move(1, 0, 0, 1, 5, 7);
    EXPECT_EQ(VertexData(0).getBounds(&move), Rectangle(5, 7, 0, 0));

    // Seen from a camera at z = −100, points on the plane stay where they are.
    const Vector3D camera(0, 0, -100);
    // A null matrix means no transformation, but the camera position is required.
    EXPECT_EQ(data.getBoundsProjected(nullptr, &camera), Rectangle(0, 0, 30, 60));
    try {
        data.getBoundsProjected(nullptr, nullptr);
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "camPos must not be null");
    }
}

TEST(VertexData, AccessOutsideTheDataThrowsAndWritesNothing) {
    VertexData data(4), small(2);
    const Matrix m;
    // The lambdas hold references to the local data, so they must run within this test. Each label
    // names its call if an expectation fails. Four vertices do not fit into two, and a start of 3
    // with a count of 2 would reach vertex 4 of data that ends at 3.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"copy past the target's end", [&] { data.copyTo(small, 0); }},
        {"copy at a negative target", [&] { data.copyTo(small, -1, 0, 1); }},
        {"transform past the end", [&] { data.transformVertex(3, m, 2); }},
        {"set position", [&] { data.setPosition(4, 1, 1); }},
        {"get colour", [&] { data.getColor(-1); }},
        {"negative start", [&] { data.clone(-1, 2); }},
        {"start past the end", [&] { data.getBounds(nullptr, 5); }},
        {"negative count", [&] { data.setNumVertices(-1); }},
    };
    const std::vector<double> before = small.rawData();
    for (const auto& [what, call] : calls) EXPECT_THROW(call(), platform::RangeError) << what;
    EXPECT_EQ(small.rawData(), before);
    EXPECT_EQ(data.numVertices(), 4);
}

TEST(VertexData, ToString) {
    VertexData data(1);
    data.setUniformColor(0xFFFFFF);
    data.setPosition(0, 1, 2);
    data.setTexCoords(0, 0, 1);
    EXPECT_EQ(data.toString(), "[VertexData \n  [Vertex 0: x=1.0, y=2.0, rgb=ffffff, a=1.00, u=0.0000, v=1.0000]\n]");

    VertexData two(2);
    // The values test rounding and hex output: 0.25 and 0.125 are exact ties and go up to 0.3 and
    // 0.13, but the double nearest -3.05 is slightly closer to zero and prints as -3.0. The colour
    // loses its leading zeros, so 0x0000A0 prints as a0.
    two.setColorAndAlpha(1, 0x0000A0, 0.125);
    two.setPosition(1, 0.25, -3.05);
    EXPECT_EQ(two.toString(),
              "[VertexData \n  [Vertex 0: x=0.0, y=0.0, rgb=0, a=1.00, u=0.0000, v=0.0000],\n"
              "  [Vertex 1: x=0.3, y=-3.0, rgb=a0, a=0.13, u=0.0000, v=0.0000]\n]");
}
