/*
 * Builds the display tree of the play screen and the start menu in one pass from two tables of
 * rows. Each row is looked up against the layers made before it, turned into a sprite, image,
 * button or counter, and registered under its key in SpArr or Img. A row whose layer or frame is
 * missing is logged and skipped, so building goes on without it. Order matters throughout: parents
 * come before children, and an element is scaled before it is placed.
 */
#include "game/screens/Build.h"

#include "game/settings/Settings.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/core/Trace.h"

using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

// Used for log text only. The comparison is by pointer, and whatever is neither the map nor the
// battle atlas, a null pointer included, is told as "title".
const char* atlasName(const Sysinfo& s, const lumen::TextureAtlas* atlas) {
    if (atlas && atlas == s.mapAtlas) return "map";
    if (atlas && atlas == s.battleAtlas) return "battle";
    return "title";
}

// The frame, or null with a line in the log.
Ref<lumen::Texture> frameOf(const Sysinfo& s, lumen::TextureAtlas* atlas, const std::string& frame,
                            const std::string& forKey) {
    // A null atlas and an unknown frame name end the same way, with one log line and a null result
    // that the caller has to check.
    Ref<lumen::Texture> texture = atlas ? atlas->getTexture(frame) : nullptr;
    if (!texture)
        platform::trace("[game] Warning: no frame \"" + frame + "\" in the " + atlasName(s, atlas) + " atlas for \"" +
                        forKey + "\"");
    return texture;
}

}  // namespace

Build::Build(SpArr& spArr, Img& img, Sysinfo& sysinfo) : mSpArr(spArr), mImg(img), mSysinfo(sysinfo) {
    bulidcomplete = 0;
    // The settings must be open before the two builders below run, because both layout tables are
    // made from them.
    so = openSettings();
    lumen::Sprite& stage = mSpArr.at("stage");
    stage.setAlpha(0.99999);

    auto totgamestage = makeRef<lumen::Sprite>();
    mSpArr.set("totgamestage", totgamestage);
    stage.addChild(totgamestage);
    totgamestage->setVisible(false);
    // The order of this list is the stacking order, since a later child is drawn over an earlier
    // one: "topstage" covers "uistage", which covers the maps and the figures.
    for (const char* name : {"Smapstage", "Bmapstage", "PeopleStage", "BlendModeStage", "uistage", "topstage"}) {
        auto layer = makeRef<lumen::Sprite>();
        mSpArr.set(name, layer);
        totgamestage->addChild(layer);
    }
    // Runs only now because the rows name the six layers above as their parents.
    Gamestagebuild();

    auto menustage = makeRef<lumen::Sprite>();
    mSpArr.set("menustage", menustage);
    stage.addChild(menustage);
    Menustagebuild();
}

void Build::Gamestagebuild() {
    addRows(playScreenLayout(mSysinfo, *so));
    bulidcomplete += 1;
}

void Build::Menustagebuild() {
    addRows(startMenuLayout(mSysinfo, *so));
    bulidcomplete += 1;
}

void Build::addRows(const Layout& rows) {
    for (const LayoutRow& row : rows) {
        switch (row.kind) {
            case LayoutRow::Kind::Layer: addLayer(row); break;
            case LayoutRow::Kind::Image:
            case LayoutRow::Kind::Button:
                ImgAdd(row.key, row.texture, row.parent, row.x, row.y, row.kind == LayoutRow::Kind::Button,
                       row.visible);
                break;
            case LayoutRow::Kind::Counter: {
                // The counter's x is a plain number of design units, while its y stays a Pos, so
                // that buildCounter can apply the counter rule to it.
                lumen::Sprite* sprite =
                    buildCounter({mSpArr, mSysinfo, mImg},
                                 {.name = row.key, .digits = row.digits, .layer = row.parent, .pitch = row.pitch,
                                  .x = row.x.number(), .y = row.y, .set = row.texture, .atlasSlot = row.atlasSlot});
                if (!row.visible && sprite) sprite->setVisible(false);
                break;
            }
            case LayoutRow::Kind::Step:
                // A step is called in its place in the table, so it finds what earlier rows made
                // but nothing from later ones. It runs while the constructor is still at work.
                if (row.run) row.run(*this);
                break;
        }
    }
}

void Build::addLayer(const LayoutRow& row) {
    // The parent has to come from an earlier row or from the constructor. When a layer is skipped
    // its key is not set here, so rows that name it as their parent may be skipped in turn.
    lumen::Sprite* parent = mSpArr.get(row.parent);
    if (!parent) {
        platform::trace("[game] Warning: no layer \"" + row.parent + "\" for the layer \"" + row.key + "\"");
        return;
    }
    auto layer = makeRef<lumen::Sprite>();
    mSpArr.set(row.key, layer);
    // Taken as it stands, with no layout scale applied here, unlike the positions of images and
    // counters.
    layer->setY(row.layerY);
    if (!row.visible) layer->setVisible(false);
    parent->addChild(layer);
}

// The choice goes by the name of the direct layer, not by its ancestors: an element on "hitstage"
// takes the title atlas although that layer lies inside "uistage", which takes the battle atlas.
lumen::TextureAtlas* Build::atlasForLayer(std::string_view layer) const {
    if (layer == "Smaplandstage") return mSysinfo.mapAtlas;
    if (layer == "uistage" || layer == "Smaplanduistage" || layer == "Bmaplanduistage" || layer == "bagpackstage" ||
        layer == "heroinfostage" || layer == "Bmapstage")
        return mSysinfo.battleAtlas;
    return mSysinfo.titleAtlas;
}

void Build::ImgAdd(const std::string& key, const std::string& texture, const std::string& layer, const Pos& x,
                   const Pos& y, bool button, bool visible) {
    lumen::Sprite* parent = mSpArr.get(layer);
    if (!parent) {
        platform::trace("[game] Warning: no layer \"" + layer + "\" for \"" + key + "\"");
        return;
    }
    // Looked up before anything is made, so a missing frame leaves neither a key in Img nor a
    // child on the layer.
    Ref<lumen::Texture> frame = frameOf(mSysinfo, atlasForLayer(layer), texture, key);
    if (!frame) return;
    Ref<lumen::DisplayObject> element;
    if (button)
        element = makeRef<lumen::Button>(frame);
    else
        element = makeRef<lumen::Image>(frame);
    mImg.set(key, element);

    const double s = mSysinfo.scale;
    element->setScaleY(s);
    element->setScaleX(s);
    // This exception is chosen by texture, so it holds for every element showing that frame; the
    // next one is chosen by key.
    if (texture == "image08") {
        element->setScaleX(10 * s);
        element->setScaleY(10 * s);
    }
    if (key == "levelleft" || key == "levelright") {
        element->setScaleX(0.7 * s);
        element->setScaleY(0.7 * s);
    }
    parent->addChild(element);
    if (!visible) element->setVisible(false);
    // Placing comes last because width and height include the scale: a frame 100 wide at scale 1.5
    // is placed as 150 wide.
    element->setX(x.x(element->width(), mSysinfo.width, s));
    element->setY(y.y(element->height(), mSysinfo.height, s));
}

void Build::Buildnum(SpArr& spArr, Sysinfo& sysinfo, Img& img, const std::string& name, int32_t len,
                     const std::string& stage, double xARR, double x, const Pos& y, const std::string& RE, int32_t n) {
    buildCounter({spArr, sysinfo, img}, {.name = name, .digits = len, .layer = stage, .pitch = xARR, .x = x, .y = y,
                                         .set = RE, .atlasSlot = n});
}

lumen::Sprite* Build::buildCounter(const ScreenContext& screen, const Counter& counter) {
    SpArr& spArr = screen.spArr;
    Sysinfo& sysinfo = screen.sysinfo;
    Img& img = screen.img;
    lumen::Sprite* parent = spArr.get(counter.layer);
    if (!parent) {
        platform::trace("[game] Warning: no layer \"" + counter.layer + "\" for the counter \"" + counter.name + "\"");
        return nullptr;
    }
    const double s = sysinfo.scale;
    auto row = makeRef<lumen::Sprite>();
    spArr.set(counter.name, row);
    parent->addChild(row);
    // The row sprite itself stays unscaled. Its position and each digit carry the scale, so
    // scaling the row as well would apply it twice.
    row->setY(counter.y.counterY(sysinfo.height, s));
    row->setX(counter.x * s);

    Img::Digits digits;
    lumen::TextureAtlas* atlas = sysinfo.atlas(counter.atlasSlot);
    Ref<lumen::Texture> zero = frameOf(sysinfo, atlas, "num0" + counter.set, counter.name);
    // Without a zero frame the loop makes nothing: the row sprite still exists and is returned,
    // with an empty digit list registered for it.
    for (int32_t i = 0; zero && i < counter.digits; ++i) {
        auto digit = makeRef<lumen::Image>(zero);
        digit->setScaleY(s);
        digit->setScaleX(s);
        // Offsets are relative to the row: with pitch 20 and scale 1.5, the digits stand at 0, 30
        // and 60.
        digit->setX(i * counter.pitch * s);
        row->addChild(digit);
        digits.push_back(std::move(digit));
    }
    img.setDigits(counter.name, std::move(digits), {.atlas = atlas, .set = counter.set});
    return row.get();
}

}  // namespace game
