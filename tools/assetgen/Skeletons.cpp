/*
 * Builds the two skeleton packages entirely in code. human() and overlay() draw the pictures on
 * canvases and describe the rigs as plain structs; packageBytes then packs the pictures into an
 * atlas, turns the rigs into a tree of Values through armatureValue, and has DataSerializer join
 * both with the encoded PNG. writeSkeletonPackages saves the results. The pieces are tied together
 * by name alone: a slot names its bone and its picture, a track its bone, a fade its slot, so a
 * renamed bone or picture must be changed wherever it is mentioned.
 */
#include "Skeletons.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Atlas.h"
#include "Canvas.h"
#include "Frames.h"
#include "Output.h"
#include "Png.h"
#include "devodeVuder/objects/DataSerializer.h"
#include "platform/core/Value.h"

namespace assetgen {

namespace {

using platform::Value;

// Key and animation lengths are counted in these frames: 12 frames last half a second.
constexpr int FRAME_RATE = 24;
// The dark colour shared by the outlines of the figures and several effects.
constexpr Color INK = rgb(0x1A1420);

// --- the rig model ---------------------------------------------------------------------------

struct Bone {
    // An empty parent marks the root and is left out of the written data.
    std::string name, parent;
    // Position, rotation and scale are relative to the parent, so moving a bone carries its
    // children along.
    double x = 0, y = 0, rotation = 0, scale = 1;
};

// One slot per bone, named after it, showing one image offset from the bone.
struct Slot {
    // The bone's name also serves as the slot's name, so two slots on one bone would clash. The
    // image must match a texture name in the same package, prefix included.
    std::string bone, image;
    double dx = 0, dy = 0;
};

// A key of a bone timeline: an offset from the bone's rest pose, held for `frames` frames.
struct Key {
    int frames;
    // The defaults are the rest pose, so Key{5} means five frames at rest.
    double x = 0, y = 0, rotation = 0, scale = 1;
};

// Where a track has several keys, their frames add up to the length of the animation; keep that
// sum when changing one of them.
struct Track {
    std::string bone;
    std::vector<Key> keys;
};

// A key of a slot timeline: the slot's alpha in percent.
struct Fade {
    int frames;
    int alpha;
};

struct FadeTrack {
    std::string slot;
    std::vector<Fade> keys;
};

// The builders below fill this by position, as in {name, frames, playTimes, tracks, fades}, so
// reordering fields would break them.
struct Animation {
    std::string name;
    int frames = 12;
    int playTimes = 1;  // 0: endless
    std::vector<Track> tracks;
    std::vector<FadeTrack> fades;
};

// Also filled by position. Bones are listed with the parent ahead of its children.
struct Armature {
    std::string name;
    std::vector<Bone> bones;
    std::vector<Slot> slots;  // in drawing order
    std::vector<Animation> animations;
};

// --- the object form of the data ---------------------------------------------------------------

Value number(double v) {
    // Whole numbers below 2^28 in size are stored as integers, the rest as doubles: 24.0 becomes
    // 24, 1.12 stays as it is. The -0.0 that a left-facing figure gets from a zero tilt turns into
    // a plain 0.
    if (v == std::floor(v) && std::abs(v) < (1 << 28)) return Value(static_cast<int32_t>(v));
    return Value(v);
}

// Rotation fills both skew fields and scale both axes, so a bone can neither shear nor stretch in
// one direction.
Value transform(double x, double y, double rotation, double scale) {
    return Value::newObject({{"x", number(x)},
                             {"y", number(y)},
                             {"skX", number(rotation)},
                             {"skY", number(rotation)},
                             {"scX", number(scale)},
                             {"scY", number(scale)}});
}

// Takes the vector by value, so callers can move a finished list in or pass a braced one.
Value list(std::vector<Value> items) { return Value(platform::makeRef<platform::Array>(std::move(items))); }

// Walks the armature once for each section. A slot is written twice under the same name: in the
// slot list with its bone and depth, and in the skin with its picture.
Value armatureValue(const Armature& a) {
    std::vector<Value> bones, slots, skinSlots, animations;
    for (const Bone& b : a.bones) {
        auto bone = platform::makeRef<platform::ValueObject>();
        bone->set("name", b.name);
        if (!b.parent.empty()) bone->set("parent", b.parent);
        bone->set("length", 0);
        bone->set("inheritRotation", 1);
        bone->set("inheritScale", 1);
        bone->set("transform", transform(b.x, b.y, b.rotation, b.scale));
        bones.emplace_back(bone);
    }
    for (size_t z = 0; z < a.slots.size(); ++z) {
        const Slot& s = a.slots[z];
        // The depth is the position in the list, so reordering an armature's slots changes what
        // covers what. displayIndex 0 picks the single picture the skin gives the slot.
        slots.push_back(Value::newObject(
            {{"name", s.bone}, {"parent", s.bone}, {"z", number(double(z))}, {"displayIndex", 0}}));
        Value display = Value::newObject({{"name", s.image},
                                          {"type", "image"},
                                          {"transform", Value::newObject({{"x", number(s.dx)}, {"y", number(s.dy)}})}});
        skinSlots.push_back(Value::newObject({{"name", s.bone}, {"display", list({display})}}));
    }
    // Copied on purpose: rest tracks are appended to the animation below, and the armature itself
    // is const.
    for (Animation anim : a.animations) {
        // The runtime hides the slots of every bone an animation has no timeline for, so each
        // animation holds the bones it does not move at rest.
        for (const Bone& b : a.bones) {
            bool moved = false;
            for (const Track& t : anim.tracks) moved = moved || t.bone == b.name;
            // One rest key spans the whole animation. The hero's "dead" moves only the root, so
            // the other six bones each get a track here.
            if (!moved) anim.tracks.push_back({b.name, {Key{anim.frames}}});
        }
        std::vector<Value> tracks, fades;
        for (const Track& t : anim.tracks) {
            std::vector<Value> keys;
            for (size_t i = 0; i < t.keys.size(); ++i) {
                const Key& k = t.keys[i];
                keys.push_back(Value::newObject({{"duration", k.frames},
                                                 {"tweenEasing", 0},
                                                 {"transform", transform(k.x, k.y, k.rotation, k.scale)}}));
            }
            tracks.push_back(Value::newObject({{"name", t.bone}, {"frame", list(std::move(keys))}}));
        }
        // Slots without a fade get no timeline of their own; unlike the bones, they are not filled
        // in.
        for (const FadeTrack& f : anim.fades) {
            std::vector<Value> keys;
            // Each key repeats displayIndex 0, so the slot goes on showing its only picture while
            // the alpha changes.
            for (size_t i = 0; i < f.keys.size(); ++i)
                keys.push_back(Value::newObject({{"duration", f.keys[i].frames},
                                                 {"tweenEasing", 0},
                                                 {"displayIndex", 0},
                                                 {"color", Value::newObject({{"aM", f.keys[i].alpha}})}}));
            fades.push_back(Value::newObject({{"name", f.slot}, {"frame", list(std::move(keys))}}));
        }
        animations.push_back(Value::newObject({{"name", anim.name},
                                               {"duration", anim.frames},
                                               {"playTimes", anim.playTimes},
                                               {"fadeInTime", 0.1},
                                               {"scale", 1},
                                               {"autoTween", 1},
                                               {"frame", list({})},
                                               {"bone", list(std::move(tracks))},
                                               {"slot", list(std::move(fades))}}));
    }
    Value skin = Value::newObject({{"name", ""}, {"slot", list(std::move(skinSlots))}});
    return Value::newObject({{"name", a.name},
                             {"bone", list(std::move(bones))},
                             {"slot", list(std::move(slots))},
                             {"skin", list({skin})},
                             {"animation", list(std::move(animations))}});
}

// What human() and overlay() hand over: pictures not yet packed and rigs not yet converted.
struct Package {
    std::string name;
    std::vector<AtlasFrame> textures;
    std::vector<Armature> armatures;
};

// Takes the package by value because the pictures are moved into the packer; name and armatures
// stay usable afterwards.
platform::Ref<platform::ByteArray> packageBytes(Package p) {
    PackedAtlas atlas = pack(std::move(p.textures), 2048, 2);
    std::vector<Value> entries;
    for (const AtlasFrame& f : atlas.frames)
        entries.push_back(Value::newObject({{"name", f.name},
                                            {"x", f.x},
                                            {"y", f.y},
                                            {"width", f.image.width()},
                                            {"height", f.image.height()}}));
    Value atlasValue = Value::newObject({{"name", p.name}, {"SubTexture", list(std::move(entries))}});
    std::vector<Value> armatures;
    for (const Armature& a : p.armatures) armatures.push_back(armatureValue(a));
    // isGlobal 0: bone and key frame transforms are relative to the parent and the rest pose.
    Value data = Value::newObject({{"version", "4.0"},
                                   {"name", p.name},
                                   {"frameRate", FRAME_RATE},
                                   {"isGlobal", 0},
                                   {"armature", list(std::move(armatures))}});
    std::vector<uint8_t> png = encodePng(atlas.sheet);
    platform::ByteArray image(std::move(png));
    // The image is passed by address and lives until the call returns.
    return devodeVuder::DataSerializer::compressDataToByteArray(data, atlasValue, &image);
}

// --- animations ------------------------------------------------------------------------------

// The keys of a move out and back: rest, the offset at `peak` frames, rest again at the end.
Track there(const std::string& bone, int peak, int frames, Key offset) {
    // Overwrites whatever length the caller gave the offset. An attack with peak 5 of 14 frames
    // gets keys of 5, 8 and 1 frames, so the return to rest falls on the last frame. The peak must
    // stay at least two frames below the total, or the middle key has no length.
    offset.frames = frames - peak - 1;
    return {bone, {Key{peak}, offset, Key{1}}};
}

Animation bob(const std::string& name, const std::string& bone, int frames, double height) {
    // The middle key takes what the first half and the closing single frame leave: 24 frames split
    // into 12, 11 and 1, and an odd 25 into 12, 12 and 1.
    Key up{frames - frames / 2 - 1};
    // Y grows downward, so a negative offset lifts the bone.
    up.y = -height;
    return {name, frames, 0, {{bone, {Key{frames / 2}, up, Key{1}}}}, {}};
}

// Every figure plays these by name; "up" and "down" turn an attack towards the row above or below.
// Stand, hit and death read the same either way, so their directed names repeat them.
std::vector<Animation> figureAnimations(double facing, const std::string& body, const std::string& arm) {
    // Makes 18 animations: six actions for each of three directions, named by joining the two,
    // such as "atkup". facing is 1 for a figure looking right and -1 for left; it mirrors x
    // offsets and rotations but not y. The figure must have a bone called "root" besides the two
    // passed in.
    std::vector<Animation> out;
    for (const char* dir : {"", "up", "down"}) {
        const std::string d = dir;
        const double dy = d == "up" ? -10 : d == "down" ? 10 : 0;
        // Added to the arm's angle before mirroring: the hero's swing of 70 becomes 50 for "up"
        // and 90 for "down", a monster's -50 and -90.
        const double tilt = d == "up" ? -20 : d == "down" ? 20 : 0;

        out.push_back(bob("stand" + d, body, 24, 3));

        // Falls over and stays down: the last key holds.
        Key fall{1};
        // The sign is opposite to facing, as in the recoil below, so a figure topples away from
        // its opponent's side.
        fall.rotation = -80 * facing;
        fall.y = 24;
        out.push_back({"dead" + d, 16, 1, {{"root", {Key{15}, fall}}}, {}});

        // Knocked back by 10 and tilted, then upright again on the last of 10 frames.
        Key recoil{1};
        recoil.x = -10 * facing;
        recoil.rotation = -12 * facing;
        out.push_back({"def" + d, 10, 1, {there("root", 2, 10, recoil)}, {}});

        // The root lunges while the arm swings on the same frames; as the arm hangs from the body
        // and the body from the root, the two movements add up.
        Key lunge{1}, swing{1};
        lunge.x = 16 * facing;
        lunge.y = dy;
        swing.rotation = (70 + tilt) * facing;
        out.push_back({"atk" + d, 14, 1, {there("root", 5, 14, lunge), there(arm, 5, 14, swing)}, {}});

        // Raises the arm and swells the body without leaving the spot. Parts hanging from the body
        // inherit the scale and grow with it.
        Key raise{1}, grow{1};
        raise.rotation = (-50 + tilt) * facing;
        raise.y = dy / 2;
        grow.scale = 1.12;
        out.push_back({"magic" + d, 16, 1, {there(arm, 6, 16, raise), there(body, 6, 16, grow)}, {}});

        // The root leans back while the arm aims; the plain "shoot" has no tilt, so its arm only
        // shifts.
        Key draw{1}, aim{1};
        draw.x = -6 * facing;
        aim.rotation = tilt * facing;
        aim.x = -4 * facing;
        out.push_back({"shoot" + d, 14, 1, {there("root", 5, 14, draw), there(arm, 5, 14, aim)}, {}});
    }
    return out;
}

// An effect: grows and fades, looping until the game removes it.
Animation burst(int frames, double from, double to) {
    // Works on the bone and slot "fx", which the effect armatures must therefore have. With 12
    // frames from 0.6 to 1.3, the first key starts at scale 0.6 and full alpha, and the last frame
    // has scale 1.3 and alpha 0.
    Key start{frames - 1};
    start.scale = from;
    Key end{1};
    end.scale = to;
    return {"stand", frames, 0, {{"fx", {start, end}}}, {{"fx", {{frames - 1, 100}, {1, 0}}}}};
}

// --- pictures --------------------------------------------------------------------------------

Canvas barDigit(char ch) {
    // The mask is two pixels smaller each way and stamped at 1, 1, which leaves one pixel all
    // round for the outline.
    Canvas c(12, 16), mask(10, 14);
    font::drawGlyph(mask, 0, 0, ch, 2, 2, rgb(0xFFFFFF));
    stampOutlined(c, mask, 1, 1, rgb(0xFFFFFF), INK);
    return c;
}

// Runs the given drawing on a fresh square canvas, so a small picture fits in one call.
Canvas icon(const std::function<void(Canvas&)>& draw, int size = 16) {
    Canvas c(size, size);
    draw(c);
    return c;
}

Canvas tunic(int type) {
    HeroLook look = heroLook(type);
    Canvas c(34, 40);
    c.fillPolygon({{6, 0}, {28, 0}, {34, 40}, {0, 40}}, INK);
    // Drawn slightly inside the dark shape, so that a rim of it remains as the outline; the same
    // trick shapes many pictures below.
    c.fillPolygon({{7.5, 1.5}, {26.5, 1.5}, {32, 38.5}, {2, 38.5}}, look.tunic);
    c.fillRect(2, 28, 30, 4, rgb(0x5A3A1A));  // belt
    c.fillRect(15, 28, 4, 4, rgb(0xE0B040));
    return c;
}

Canvas hair(int type) {
    HeroLook look = heroLook(type);
    Canvas c(34, 18);
    c.fillEllipse(0, 0, 34, 22, INK);
    c.fillEllipse(2, 2, 30, 18, look.hair);
    // Clears the last four rows back to transparent, which cuts the ellipses off flat at row 14 so
    // the hair does not hang over the eyes.
    for (int j = 14; j < 18; ++j)
        for (int i = 0; i < 34; ++i) c.put(i, j, 0);
    if (type == 2 || type == 5) c.fillPolygon({{8, 4}, {17, -12}, {26, 4}}, look.hair);  // a pointed hood
    return c;
}

Canvas eyes(int type) {
    // Entry 0 is a filler that lets the type index the table directly; the type must not exceed 6.
    static constexpr Color IRIS[7] = {0, rgb(0x3A6AC8), rgb(0x7A3AA8), rgb(0x3A8A3A),
                                      rgb(0x6A4A2A), rgb(0x2A2A2A), rgb(0xC83A3A)};
    Canvas c(18, 6);
    for (int x : {1, 11}) {
        c.fillRect(x, 0, 6, 6, rgb(0xFFFFFF));
        // Iris and pupil sit right of the middle of the white, so the eyes look the way the hero
        // faces.
        c.fillRect(x + 2, 1, 4, 5, IRIS[type]);
        c.fillRect(x + 3, 2, 2, 3, INK);
    }
    return c;
}

Canvas face(Color skin) {
    Canvas c(30, 30);
    c.fillEllipse(0, 0, 30, 30, INK);
    c.fillEllipse(1, 1, 28, 28, skin);
    // The mouth spans 14 to 22 on a face centred at 15, again turned to the right.
    c.fillRect(14, 20, 8, 2, shade(skin, 0.6));
    return c;
}

// Kind 0 is a sword, 1 a staff with a glowing head, and anything else a bow.
Canvas weapon(int kind) {
    Canvas c(16, 48);
    if (kind == 0) {
        drawSword(c, 1, 0, 14, 48, rgb(0xD8E0E8));
    } else if (kind == 1) {
        c.fillRect(6, 10, 4, 38, rgb(0x8A5A2A));
        c.radialGlow(8, 7, 8, argb(0xFF, 0x80C0FF));
        c.fillEllipse(4, 3, 8, 8, rgb(0xC0E0FF));
    } else {
        // Sixteen short lines trace half an ellipse around (3, 24) from -90 to 90 degrees. It
        // starts at (3, 2), bulges to (13, 24) and ends at (3, 46), where the string drawn
        // afterwards meets it.
        for (int k = -8; k < 8; ++k) {
            double a0 = k * 3.14159265358979 / 16, a1 = (k + 1) * 3.14159265358979 / 16;
            c.line(3 + int(std::lround(10 * std::cos(a0))), 24 + int(std::lround(22 * std::sin(a0))),
                   3 + int(std::lround(10 * std::cos(a1))), 24 + int(std::lround(22 * std::sin(a1))), rgb(0x8A5A2A), 3);
        }
        c.line(3, 2, 3, 46, rgb(0xE8E8E8), 1);
    }
    return c;
}

// The kinds run parallel to those of weapon(), which is why the last one is a quiver: it goes with
// the bow.
Canvas shield(int kind) {
    Canvas c(26, 30);
    if (kind == 0) {
        c.fillEllipse(0, 2, 26, 26, INK);
        c.fillEllipse(2, 4, 22, 22, rgb(0xA0A8B8));
        c.fillEllipse(9, 11, 8, 8, rgb(0xE0B040));
    } else if (kind == 1) {
        c.fillPolygon({{1, 1}, {25, 1}, {25, 14}, {13, 29}, {1, 14}}, INK);
        c.fillPolygon({{3, 3}, {23, 3}, {23, 13}, {13, 26}, {3, 13}}, rgb(0x3A5AA8));
        c.fillRect(11, 4, 4, 18, rgb(0xE0E0E0));
    } else {
        c.fillRoundRect(6, 0, 14, 30, 5, INK);  // a quiver
        c.fillRoundRect(8, 2, 10, 26, 4, rgb(0x8A5A2A));
        for (int x : {9, 12, 15}) c.fillRect(x, 0, 2, 5, rgb(0xE0E0E0));
    }
    return c;
}

// The body size is used twice, for the canvas in monsterBody and for placing the bones in human(),
// so a change here moves the head and arm as well.
struct MonsterLook {
    Color body, head, arm;
    int bodyW, bodyH;
};

// The empty first entry lets types 1 to 9 serve as the index.
constexpr MonsterLook MONSTERS[10] = {
    {},
    {rgb(0xC0392B), rgb(0xD85A4A), rgb(0xFFB040), 30, 34},  // 1 imp: fire in hand
    {rgb(0x4E8F3A), rgb(0x6AAA50), rgb(0x8A5A2A), 32, 38},  // 2 archer: bow
    {rgb(0xD8D0B8), rgb(0xE8E0D0), rgb(0xB0B0B8), 26, 40},  // 3 skeleton: blade
    {rgb(0x2E8B8B), rgb(0x48A8A8), rgb(0x80FFE0), 34, 40},  // 4 shaman: staff
    {rgb(0x7D3C98), rgb(0x9A5AB8), rgb(0xC080FF), 34, 42},  // 5 witch: wand
    {rgb(0x4A3A5A), rgb(0x6A5A7A), rgb(0x4A3A5A), 44, 22},  // 6 bat: wing
    {rgb(0x7A6E5E), rgb(0x8E8272), rgb(0x7A6E5E), 46, 46},  // 7 golem: fist
    {rgb(0x6B7A2E), rgb(0x889A48), rgb(0x8A5A2A), 32, 38},  // 8 hunter: bow
    {rgb(0x1F3A6B), rgb(0xC8C8D8), rgb(0x80A0FF), 44, 50},  // 9 lich, the boss
};

Canvas monsterBody(int t) {
    const MonsterLook& m = MONSTERS[t];
    Canvas c(m.bodyW, m.bodyH);
    if (t == 6) {  // wings spread
        c.fillPolygon({{0, 0}, {22, 8}, {44, 0}, {38, 22}, {22, 14}, {6, 22}}, m.body);
    } else {
        c.fillRoundRect(0, 0, m.bodyW, m.bodyH, m.bodyW / 3, INK);
        // The inner corner radius shrinks with the inset to keep the rim even: a body 30 wide uses
        // 10 outside and 8 inside.
        c.fillRoundRect(2, 2, m.bodyW - 4, m.bodyH - 4, m.bodyW / 3 - 2, m.body);
        // With a height of 40 the ribs fall on rows 8, 15, 22 and 29.
        if (t == 3)
            for (int y = 8; y < m.bodyH - 6; y += 7) c.fillRect(6, y, m.bodyW - 12, 2, shade(m.body, 0.6));  // ribs
    }
    // The type number, so each figure can be told apart at a glance.
    font::drawText(c, m.bodyW / 2 - 2, m.bodyH / 2 - 3, std::to_string(t), 1, rgb(0xFFFFFF), INK);
    return c;
}

Canvas monsterHead(int t) {
    const MonsterLook& m = MONSTERS[t];
    Canvas c(30, 30);
    // The boss returns early, so the outline, horns, hood and square eyes of the others do not
    // apply to it.
    if (t == 9) {
        c.fillEllipse(3, 6, 24, 22, m.head);
        c.fillEllipse(7, 13, 6, 6, rgb(0x40A0FF));
        c.fillEllipse(17, 13, 6, 6, rgb(0x40A0FF));
        c.fillPolygon({{4, 8}, {4, 0}, {10, 5}, {15, 0}, {20, 5}, {26, 0}, {26, 8}}, rgb(0xF2C14E));
        return c;
    }
    c.fillEllipse(3, 5, 24, 24, INK);
    c.fillEllipse(5, 7, 20, 20, m.head);
    if (t == 1 || t == 6) {  // horns or ears
        c.fillPolygon({{6, 10}, {3, 0}, {12, 8}}, m.head);
        c.fillPolygon({{24, 10}, {27, 0}, {18, 8}}, m.head);
    }
    if (t == 4 || t == 5) c.fillPolygon({{4, 12}, {15, -2}, {26, 12}}, shade(m.body, 0.8));  // a hood or hat
    // Dark eyes for the skeleton, whose pale head would swallow the yellow.
    Color eye = t == 3 ? INK : rgb(0xFFE060);
    // Monsters face left.
    c.fillRect(8, 14, 5, 5, eye);
    c.fillRect(16, 14, 5, 5, eye);
    return c;
}

Canvas monsterArm(int t) {
    const MonsterLook& m = MONSTERS[t];
    Canvas c(16, 34);
    switch (t) {
    case 2:
    case 8:
        // The bow bends to the right, so it is mirrored for monsters facing left. The offset is
        // (34 - 48) / 2 = -7, which centres the taller picture on this canvas.
        c.copyFrom(weapon(2).flippedX(), 0, -7);
        break;
    case 3: drawSword(c, 1, 0, 14, 34, m.arm); break;
    case 6: c.fillPolygon({{16, 4}, {0, 16}, {16, 30}}, m.arm); break;
    case 7: c.fillRoundRect(1, 6, 14, 24, 6, m.arm); break;
    default:  // a staff with a glowing tip
        // Reached by types 1, 4, 5 and 9, which differ only in the colour of the tip.
        c.fillRect(7, 8, 3, 26, rgb(0x6A4A2A));
        c.radialGlow(8, 6, 7, argb(0xFF, m.arm));
        break;
    }
    return c;
}

// k runs from 0 to 11 and is also the number in the names of the texture and the effect armature,
// so the order of the cases matters.
Canvas effectPicture(int k) {
    Canvas c(48, 48);
    switch (k) {
    case 0:  // a slash
        // Four parallel strokes, three pixels apart; the last one is white and lies on top.
        for (int t = 0; t < 4; ++t) c.line(8 + t * 3, 40, 40, 8 + t * 3, rgb(t == 3 ? 0xFFFFFF : 0xFFE0A0), 2);
        break;
    case 1:  // a magic burst
        c.radialGlow(24, 24, 24, argb(0xFF, 0xA060FF));
        c.fillEllipse(16, 16, 16, 16, rgb(0xF0E0FF));
        break;
    case 2:  // an arrow strike
        c.line(6, 24, 42, 24, rgb(0xD0D8E0), 3);
        c.fillPolygon({{42, 16}, {48, 24}, {42, 32}}, rgb(0xD0D8E0));
        break;
    case 3:  // a skill hit: a star
        c.fillPolygon({{24, 2}, {30, 18}, {46, 18}, {33, 28}, {38, 45}, {24, 35}, {10, 45}, {15, 28}, {2, 18}, {18, 18}},
                      rgb(0xFFD040));
        break;
    case 4:  // a bite
        // Four teeth in each row, at x = 6, 15, 24 and 33; the tips stop at rows 22 and 26,
        // leaving a gap between the jaws.
        for (int x = 6; x < 42; x += 9) {
            c.fillPolygon({{double(x), 8}, {x + 8.0, 8}, {x + 4.0, 22}}, rgb(0xFFFFFF));
            c.fillPolygon({{double(x), 40}, {x + 8.0, 40}, {x + 4.0, 26}}, rgb(0xFFFFFF));
        }
        break;
    case 5:  // the turn marker: an arrow pointing down
        c.fillPolygon({{12, 4}, {36, 4}, {36, 20}, {44, 20}, {24, 44}, {4, 20}, {12, 20}}, INK);
        c.fillPolygon({{15, 7}, {33, 7}, {33, 23}, {38, 23}, {24, 40}, {10, 23}, {15, 23}}, rgb(0x50E060));
        break;
    case 6:  // self heal
        drawHeart(c, 8, 8, 32, rgb(0x40D060));
        break;
    case 7:  // blood rush
        c.radialGlow(24, 24, 24, argb(0xFF, 0xE03030));
        c.fillPolygon({{24, 4}, {34, 26}, {14, 26}}, rgb(0xFF6060));
        break;
    case 8:  // a hit spark
        // Eight rays, 45 degrees apart, each 22 pixels long; the white disc then hides where they
        // cross.
        for (int r = 0; r < 8; ++r) {
            double a = r * 3.14159265358979 / 4;
            c.line(24, 24, 24 + int(std::lround(22 * std::cos(a))), 24 + int(std::lround(22 * std::sin(a))),
                   rgb(0xFFF0A0), 3);
        }
        c.fillEllipse(16, 16, 16, 16, rgb(0xFFFFFF));
        break;
    case 9:  // prayer: a green ring
        c.strokeEllipse(2, 2, 44, 44, rgb(0x60E080), 5);
        c.fillRect(21, 10, 6, 28, rgb(0x60E080));
        c.fillRect(10, 21, 28, 6, rgb(0x60E080));
        break;
    case 10:  // focus
        c.strokeEllipse(2, 2, 44, 44, rgb(0xE04040), 4);
        c.strokeEllipse(14, 14, 20, 20, rgb(0xE04040), 4);
        break;
    default:  // mark
        c.fillPolygon({{24, 2}, {46, 24}, {24, 46}, {2, 24}}, rgb(0xE8A020));
        font::drawText(c, 21, 12, "!", 4, INK);
        break;
    }
    return c;
}

// Pads to two digits, so 3 gives "03" and 11 gives "11".
std::string two(int k) { return (k < 10 ? "0" : "") + std::to_string(k); }

// --- the packages ----------------------------------------------------------------------------

Package human() {
    // Adds the pictures first, then the armatures that name them: hero, nine monsters, value bar,
    // lamp and twelve effects.
    Package p;
    p.name = "human";
    // Puts the "Img/" prefix on the name; the armatures below must spell it out themselves.
    auto tex = [&](const std::string& name, Canvas image) { p.textures.push_back({"Img/" + name, std::move(image)}); };

    for (char d = '0'; d <= '9'; ++d) tex(std::string("num") + d + "w", barDigit(d));
    tex("num?w", barDigit('?'));
    tex("texture05", icon([](Canvas& c) { drawHeart(c, 1, 1, 14, rgb(0xE0405A)); }));
    tex("texture12", icon([](Canvas& c) { drawHeart(c, 1, 1, 14, rgb(0x8A3AC8)); }));
    tex("texture13", icon([](Canvas& c) { drawSword(c, 3, 0, 10, 16, rgb(0xE0E8F0)); }));
    tex("barbg", [] {
        Canvas c(50, 18);
        c.fillRoundRect(0, 0, 50, 18, 6, argb(0xB0, 0x101018));
        return c;
    }());

    // Hero dressing; the numbers in the names are the game's, the type each one belongs to follows.
    for (int t = 1; t <= 6; ++t) tex("body" + std::to_string(t - 1), tunic(t));
    // Pairs the texture's name with the type that chooses its look; the numbers in the names do
    // not follow the types.
    const std::pair<const char*, int> hairs[] = {{"Hair2w", 1}, {"Hair0w", 2}, {"Hair4w", 3},
                                                 {"Hair7w", 4}, {"Hair5w", 5}, {"Hair3w", 6}};
    for (auto [name, t] : hairs) tex(name, hair(t));
    const std::pair<const char*, int> eyeNames[] = {{"Eye6w", 1}, {"Eye3w", 2}, {"Eye7w", 3},
                                                    {"Eye2w", 4}, {"Eye0w", 5}, {"Eye4w", 6}};
    for (auto [name, t] : eyeNames) tex(name, eyes(t));
    tex("Face0w", face(rgb(0xF0C8A0)));
    tex("Face1w", face(rgb(0xC89068)));
    tex("Face2w", face(rgb(0xE8B890)));
    tex("wepon0", weapon(0));
    tex("wepon10", weapon(1));
    tex("wepon20", weapon(2));
    tex("shield0", shield(0));
    tex("shield10", shield(1));
    tex("shield20", shield(2));

    for (int t = 1; t <= 9; ++t) {
        tex("mob" + std::to_string(t) + "body", monsterBody(t));
        tex("mob" + std::to_string(t) + "head", monsterHead(t));
        tex("mob" + std::to_string(t) + "arm", monsterArm(t));
    }
    tex("lamppost", [] {
        Canvas c(20, 40);
        c.fillRect(8, 6, 4, 30, rgb(0x3A3A44));
        c.fillRect(2, 34, 16, 6, rgb(0x2A2A30));
        c.fillRoundRect(3, 0, 14, 8, 3, rgb(0x5A5A66));
        return c;
    }());
    tex("flame", [] {
        Canvas c(24, 28);
        c.radialGlow(12, 16, 12, argb(0xC0, 0xFFB040));
        c.fillPolygon({{6, 26}, {12, 2}, {18, 26}}, rgb(0xFF8A20));
        c.fillPolygon({{9, 26}, {12, 12}, {15, 26}}, rgb(0xFFF0A0));
        return c;
    }());
    for (int k = 0; k < 12; ++k) tex("fx" + two(k), effectPicture(k));

    // The hero, facing right.
    Armature hero{"Human",
                  {{"root", ""},
                   {"body", "root", 0, 22},
                   {"face", "body", 0, -30},
                   {"hair", "face", 0, -10},
                   {"eye", "face", 4, 0},
                   {"wepon", "body", 20, 2},
                   {"shield", "body", -16, 4}},
                  {{"body", "Img/body0"},
                   {"face", "Img/Face2w"},
                   {"eye", "Img/Eye6w"},
                   {"hair", "Img/Hair2w"},
                   {"shield", "Img/shield0"},
                   {"wepon", "Img/wepon0", 0, -14}},
                  figureAnimations(1, "body", "wepon")};
    // Offsets add up along the parents: the hair rests at 22 - 30 - 10 = -18 from the root. The
    // tunic, hair and eyes named in the slots are those of type 1, and the weapon comes last, so
    // it is drawn over everything else.
    p.armatures.push_back(hero);

    // The monsters face left; the boss is drawn larger.
    for (int t = 1; t <= 9; ++t) {
        const std::string n = std::to_string(t);
        const MonsterLook& m = MONSTERS[t];
        Bone root{"root", ""};
        // Scaling the root enlarges the whole figure, because the other bones inherit it.
        if (t == 9) root.scale = 1.3;
        // Lines up the feet of bodies of different heights. With the picture centred on its bone,
        // a height of 34 gives 27 and a lower edge at 27 + 17 = 44; a height of 50 gives 19 and
        // again 44. The bat hovers at -4 instead.
        double bodyY = t == 6 ? -4 : 48 - m.bodyH / 2.0 - 4;
        Armature mob{"Mob" + n,
                     {root,
                      {"body", "root", 0, bodyY},
                      {"head", "body", t == 6 ? 0.0 : -2.0, t == 6 ? 0 : -m.bodyH / 2.0 - 8},
                      {"arm", "body", -m.bodyW / 2.0 - 4, 2}},
                     {{"arm", "Img/mob" + n + "arm"}, {"body", "Img/mob" + n + "body"}, {"head", "Img/mob" + n + "head"}},
                     figureAnimations(-1, "body", "arm")};
        p.armatures.push_back(mob);
    }

    // The value bar: an icon and three digits, from 14 pixels left of its origin to 37 right of it.
    // The game puts it 5 units right of a unit in the middle of its cell, so on the last column of
    // the grid it still ends clear of the screen's edge.
    Armature info{"Info",
                  {{"root", ""}, {"bg", "root", 12, 0}, {"texture05", "root", -6, 0}, {"num0", "root", 8, 0},
                   {"num1", "root", 19, 0}, {"num2", "root", 30, 0}},
                  {{"bg", "Img/barbg"},
                   {"texture05", "Img/texture05"},
                   {"num0", "Img/num0w"},
                   {"num1", "Img/num0w"},
                   {"num2", "Img/num0w"}},
                  {{"stand", 1, 0, {{"root", {Key{1}}}}, {}}}};
    // The digits are 12 wide but 11 apart, so neighbouring outlines share a column. The last one
    // ends at 30 + 6 = 36, just inside the background's edge at 12 + 25 = 37.
    p.armatures.push_back(info);

    Armature lampArm{"Mob0A",
                     {{"root", ""}, {"post", "root", 0, 10}, {"flame", "root", 0, -18}},
                     {{"post", "Img/lamppost"}, {"flame", "Img/flame"}},
                     {}};
    // Together with the opening 4 frames and the closing 1, these fill the 12 frames of the loop.
    Key flicker{4}, dim{3};
    flicker.scale = 1.15;
    dim.scale = 0.9;
    lampArm.animations.push_back({"stand", 12, 0, {{"flame", {Key{4}, flicker, dim, Key{1}}}}, {}});
    p.armatures.push_back(lampArm);

    // The effects: strikes, skills, the hit spark and the turn marker.
    for (int k = 0; k < 12; ++k) {
        // The turn marker sits much higher than the other effects, at -64 instead of -8.
        Armature fx{"AP" + two(k), {{"root", ""}, {"fx", "root", 0, k == 5 ? -64.0 : -8.0}}, {{"fx", "Img/fx" + two(k)}}, {}};
        // The marker bobs for as long as it is shown instead of fading; of the others, the hit
        // spark takes 18 frames and the rest 12.
        if (k == 5) fx.animations.push_back(bob("stand", "fx", 20, 8));
        else fx.animations.push_back(burst(k == 8 ? 18 : 12, 0.6, 1.3));
        p.armatures.push_back(fx);
    }
    return p;
}

// A single glow with two endless animations: "celamp" pulses in size, "walamp" in brightness.
Package overlay() {
    Package p;
    p.name = "Overlay";
    Canvas light(48, 48);
    light.radialGlow(24, 24, 24, argb(0xFF, 0xFFC870));
    p.textures.push_back({"Img/light", light});
    Armature lamp{"human", {{"root", ""}, {"light", "root", 0, 0}}, {{"light", "Img/light"}}, {}};
    Key flicker{4}, low{4};
    flicker.scale = 1.08;
    low.scale = 0.95;
    lamp.animations.push_back({"celamp", 12, 0, {{"light", {Key{3}, flicker, low, Key{1}}}}, {}});
    // The bone stays at rest, so one key is enough; the alpha dips from 100 to 75 and back over 18
    // + 17 + 1 = 36 frames.
    lamp.animations.push_back({"walamp", 36, 0, {{"light", {Key{1}}}}, {{"light", {{18, 100}, {17, 75}, {1, 100}}}}});
    p.armatures.push_back(lamp);
    return p;
}

}  // namespace

// Each call draws and packs everything anew; nothing is cached.
platform::Ref<platform::ByteArray> humanPackage() { return packageBytes(human()); }
platform::Ref<platform::ByteArray> overlayPackage() { return packageBytes(overlay()); }

// Existing packages of the same names in the folder are replaced. A failed write throws from
// writeFile, so an error on the first leaves the second unwritten.
void writeSkeletonPackages(const std::filesystem::path& folder) {
    auto save = [&](const std::string& file, const platform::Ref<platform::ByteArray>& bytes) {
        writeFile(folder / file, bytes->data());
    };
    save("human.pkg", humanPackage());
    save("Overlay.pkg", overlayPackage());
}

}  // namespace assetgen
