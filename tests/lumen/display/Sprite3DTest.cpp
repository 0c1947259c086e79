#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lumen/animation/NumericProperties.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Sprite3D.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/ErrorMessage.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using platform::makeRef;
using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Ref;
using platform::Vector3D;
using std::numbers::pi;
using testsupport::messageOf;

namespace {

void expectNear(const Vector3D& actual, const Vector3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

}  // namespace

TEST(Sprite3D, StaysTwoDimensionalWhileItsDepthValuesAreBelowTheThreshold) {
    auto sprite = makeRef<Sprite3D>();
    EXPECT_TRUE(sprite->is3D());
    sprite->setX(10);
    sprite->setScaleX(2);
    EXPECT_EQ(sprite->transformationMatrix(), Matrix(2, 0, 0, 1, 10, 0));

    sprite->setZ(0.000005);
    EXPECT_EQ(sprite->transformationMatrix(), Matrix(2, 0, 0, 1, 10, 0));

    // Out of the plane, 2D code sees the identity and only the 3D matrix places the sprite.
    sprite->setZ(0.00002);
    EXPECT_EQ(sprite->transformationMatrix(), Matrix());
    expectNear(sprite->transformationMatrix3D().position(), Vector3D(10, 0, 0.00002));

    // A zero scale stays invertible.
    sprite->setZ(0);
    sprite->setScaleX(0);
    EXPECT_DOUBLE_EQ(sprite->transformationMatrix().a, 1e-5);
}

TEST(Sprite3D, ThreeDimensionalMatrixActsPivotScaleRotationsThenPosition) {
    auto sprite = makeRef<Sprite3D>();
    sprite->setPivotX(1);
    sprite->setPivotZ(2);
    sprite->setScaleY(3);
    sprite->setScaleZ(2);
    sprite->setRotationX(pi / 2);  // y → z
    sprite->setRotationY(pi / 2);  // z → x
    sprite->setRotationZ(pi / 2);  // x → y
    sprite->setX(100);
    sprite->setY(50);
    sprite->setZ(7);

    // (1, 1, 2) − pivot = (0, 1, 0); scaled (0, 3, 0); about x (0, 0, 3); about y (3, 0, 0); about z
    // (0, 3, 0); moved (100, 53, 7).
    expectNear(sprite->transformationMatrix3D().transformVector(Vector3D(1, 1, 2)), Vector3D(100, 53, 7));
    EXPECT_DOUBLE_EQ(sprite->rotation(), pi / 2);
}

TEST(Sprite3D, PropertiesAnglesAndTheTwoDimensionalMatrixSetter) {
    auto sprite = makeRef<Sprite3D>();
    sprite->setRotationX(3 * pi / 2);
    EXPECT_NEAR(sprite->rotationX(), -pi / 2, 1e-12);
    sprite->setRotationZ(1);
    EXPECT_EQ(sprite->rotation(), 1);
    sprite->setRotation(0.5);
    EXPECT_EQ(sprite->rotationZ(), 0.5);

    sprite->setRotationY(0.3);
    sprite->setZ(4);
    sprite->setPivotZ(2);
    sprite->setScaleZ(3);
    sprite->setTransformationMatrix(Matrix(1, 0, 0, 1, 5, 6));
    EXPECT_EQ(sprite->rotationX(), 0);
    EXPECT_EQ(sprite->rotationY(), 0);
    EXPECT_EQ(sprite->z(), 0);
    EXPECT_EQ(sprite->pivotZ(), 0);
    EXPECT_EQ(sprite->scaleZ(), 3);
    EXPECT_EQ(sprite->transformationMatrix(), Matrix(1, 0, 0, 1, 5, 6));

    // Even a zero skew is refused.
    EXPECT_EQ(messageOf<platform::Error>([&] { sprite->setSkewX(0); }), "3D objects do not support skewing");
    EXPECT_EQ(messageOf<platform::Error>([&] { sprite->setSkewY(1); }), "3D objects do not support skewing");
    EXPECT_EQ(sprite->skewY(), 0);

    // Tweens reach the depth values by name.
    const NumericProperty* rotationY = NumericProperties::find(*sprite, "rotationY");
    ASSERT_NE(rotationY, nullptr);
    rotationY->set(*sprite, "rotationY", 0.25);
    EXPECT_EQ(sprite->rotationY(), 0.25);
}

TEST(Sprite3D, MarksEverythingBelowItAsThreeDimensionalUpToNestedSprites) {
    auto sprite3D = makeRef<Sprite3D>();
    auto plain = makeRef<Sprite>();
    auto quad = makeRef<Quad>(10, 10);
    plain->addChild(quad);
    auto nested = makeRef<Sprite3D>();
    auto nestedQuad = makeRef<Quad>(10, 10);
    nested->addChild(nestedQuad);

    sprite3D->addChild(plain);
    sprite3D->addChild(nested);
    EXPECT_TRUE(plain->is3D());
    EXPECT_TRUE(quad->is3D());
    EXPECT_TRUE(nestedQuad->is3D());

    // Added later below a plain sprite that is already inside.
    auto late = makeRef<Quad>(5, 5);
    plain->addChild(late);
    EXPECT_TRUE(late->is3D());

    sprite3D->removeChild(plain.get());
    EXPECT_FALSE(plain->is3D());
    EXPECT_FALSE(quad->is3D());
    EXPECT_FALSE(late->is3D());

    sprite3D->removeChild(nested.get());
    EXPECT_TRUE(nested->is3D());
    EXPECT_TRUE(nestedQuad->is3D());
}

// A sprite turned about its y axis on a stage: a point of a child shown on the screen through the
// camera is found again by the hit test through the sprite's plane.
TEST(Sprite3D, HitTestCastsTheCameraRayOntoTheSpritesPlane) {
    auto stage = makeRef<Stage>(400, 300);
    auto sprite = makeRef<Sprite3D>();
    sprite->setX(150);
    sprite->setY(100);
    sprite->setRotationY(pi / 3);
    auto quad = makeRef<Quad>(100, 100);
    sprite->addChild(quad);
    stage->addChild(sprite);

    const Point inside = quad->localToGlobal(Point(60, 40));
    const Point outside = quad->localToGlobal(Point(140, 40));
    // Foreshortened: 60 points along the turned x axis cover far less on the screen.
    EXPECT_LT(inside.x - 150, 40);
    EXPECT_EQ(stage->hitTest(inside), quad.get());
    EXPECT_EQ(stage->hitTest(outside), stage.get());
    // And back through the camera to the quad's own point.
    EXPECT_NEAR(quad->globalToLocal(inside).x, 60, 1e-9);
    EXPECT_NEAR(quad->globalToLocal(inside).y, 40, 1e-9);

    sprite->setVisible(false);
    EXPECT_EQ(sprite->hitTest(inside, true), nullptr);
    sprite->setVisible(true);
    // Off stage there is no camera to cast from.
    sprite->removeFromParent();
    EXPECT_EQ(sprite->hitTest(inside), nullptr);
}

// Coloured quads and an image on a sprite turned about both axes, drawn through the stage camera,
// with 2D content before and after it.
TEST(Sprite3D, DrawsThroughThePerspectiveOfTheStageCamera) {
    render_test::TestHost host(64, 48);
    RenderSupport support;
    host.beginFrame(support, 0x202020);

    auto before = makeRef<Quad>(8, 8, 0xFFFFFF);
    host.stage_->addChild(before);
    auto sprite = makeRef<Sprite3D>();
    sprite->setX(32);
    sprite->setY(24);
    sprite->setRotationY(0.9);
    sprite->setRotationX(-0.4);
    for (int i = 0; i < 4; ++i) {
        const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
        auto quad = makeRef<Quad>(14, 14, colors[i]);
        quad->setX(i % 2 ? 0 : -14);
        quad->setY(i / 2 ? 0 : -14);
        sprite->addChild(quad);
    }
    auto texture = makeRef<render_test::SolidTexture>(*host.context(), 0xFFFF00FF);
    auto image = makeRef<Image>(texture);
    image->setX(-4);
    image->setY(-4);
    sprite->addChild(image);
    host.stage_->addChild(sprite);
    auto after = makeRef<Quad>(8, 8, 0x00FFFF);
    after->setX(56);
    after->setY(40);
    host.stage_->addChild(after);

    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    Ref<platform::BitmapData> frame = host.frame();
    EXPECT_EQ(render_test::rgbAt(*frame, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(render_test::rgbAt(*frame, 60, 44), 0x00FFFFu);
    EXPECT_EQ(render_test::rgbAt(*frame, 32, 24), 0xFF00FFu);
    gputest::expectGolden(*frame, "../../../lumen/display/golden/sprite3d");
}
