/*
 * Gathers the texts by which skeleton and atlas values are looked up, together with the factors
 * between degrees and radians. The C++ names may be changed freely, but the texts must match the
 * data character for character, including case. Everything is a compile-time constant, so there is
 * no state and no order of initialization to mind.
 */
#pragma once
// The key texts of skeleton data and atlas data. In the object form every key is a key of a map;
// in the XML form element names are child elements and attribute names are attributes.

#include <numbers>
#include <string_view>

namespace devodeVuder {

class ConstValues {
public:
    // Multiply degrees by this to get radians: 90 becomes about 1.5708. The next constant is its
    // inverse, so applying both returns the angle up to rounding.
    static constexpr double ANGLE_TO_RADIAN = std::numbers::pi / 180;
    static constexpr double RADIAN_TO_ANGLE = 180 / std::numbers::pi;

    // Element names.
    static constexpr std::string_view ARMATURE = "armature";
    static constexpr std::string_view SKIN = "skin";
    static constexpr std::string_view BONE = "bone";
    static constexpr std::string_view SLOT = "slot";
    static constexpr std::string_view DISPLAY = "display";
    static constexpr std::string_view ANIMATION = "animation";
    static constexpr std::string_view TIMELINE = "timeline";
    static constexpr std::string_view FRAME = "frame";
    // Holds a nested record, not a single value; in XML form the first child of this name is
    // taken.
    static constexpr std::string_view TRANSFORM = "transform";
    static constexpr std::string_view COLOR_TRANSFORM = "colorTransform";
    static constexpr std::string_view COLOR = "color";
    static constexpr std::string_view RECTANGLE = "rectangle";
    static constexpr std::string_view ELLIPSE = "ellipse";
    // Unlike the skeleton's element names, this one and the next begin with a capital letter.
    static constexpr std::string_view TEXTURE_ATLAS = "TextureAtlas";
    static constexpr std::string_view SUB_TEXTURE = "SubTexture";

    // Attribute names.
    static constexpr std::string_view A_ROTATED = "rotated";
    // These describe the untrimmed frame of a trimmed image, kept apart from the region's own x,
    // y, width and height; TextureData has no frame for an untrimmed image.
    static constexpr std::string_view A_FRAME_X = "frameX";
    static constexpr std::string_view A_FRAME_Y = "frameY";
    static constexpr std::string_view A_FRAME_WIDTH = "frameWidth";
    static constexpr std::string_view A_FRAME_HEIGHT = "frameHeight";
    // The text found here chooses the reading path: "2.3" and "3.0" go to the legacy reader, "4.0"
    // to the current one, and other texts raise an error.
    static constexpr std::string_view A_VERSION = "version";
    static constexpr std::string_view A_IMAGE_PATH = "imagePath";
    static constexpr std::string_view A_FRAME_RATE = "frameRate";
    static constexpr std::string_view A_NAME = "name";
    // In XML form only the text "0" marks transforms as relative to the parent; an absent
    // attribute therefore means global data.
    static constexpr std::string_view A_IS_GLOBAL = "isGlobal";
    static constexpr std::string_view A_PARENT = "parent";
    static constexpr std::string_view A_LENGTH = "length";
    static constexpr std::string_view A_TYPE = "type";
    static constexpr std::string_view A_FADE_IN_TIME = "fadeInTime";
    // In XML form a frame's duration counts whole frames while Timeline holds milliseconds, so the
    // frame rate matters: 12 frames at 24 per second last 500.
    static constexpr std::string_view A_DURATION = "duration";
    static constexpr std::string_view A_SCALE = "scale";
    static constexpr std::string_view A_OFFSET = "offset";
    static constexpr std::string_view A_LOOP = "loop";
    static constexpr std::string_view A_PLAY_TIMES = "playTimes";
    static constexpr std::string_view A_EVENT = "event";
    static constexpr std::string_view A_EVENT_PARAMETERS = "eventParameters";
    static constexpr std::string_view A_SOUND = "sound";
    static constexpr std::string_view A_ACTION = "action";
    // Names the opposite of the frames' visible field, which starts out true.
    static constexpr std::string_view A_HIDE = "hide";
    static constexpr std::string_view A_AUTO_TWEEN = "autoTween";
    // In a TransformFrame NaN stands for no tween unless there is a curve, and both 10 and 0 for a
    // linear one.
    static constexpr std::string_view A_TWEEN_EASING = "tweenEasing";
    // Counts full turns and may be negative, the sign giving the direction.
    static constexpr std::string_view A_TWEEN_ROTATE = "tweenRotate";
    static constexpr std::string_view A_TWEEN_SCALE = "tweenScale";
    static constexpr std::string_view A_DISPLAY_INDEX = "displayIndex";
    // The key is the single letter, although the fields it belongs with are called zOrder.
    static constexpr std::string_view A_Z_ORDER = "z";
    static constexpr std::string_view A_BLENDMODE = "blendMode";
    static constexpr std::string_view A_WIDTH = "width";
    static constexpr std::string_view A_HEIGHT = "height";
    static constexpr std::string_view A_INHERIT_SCALE = "inheritScale";
    static constexpr std::string_view A_INHERIT_ROTATION = "inheritRotation";
    static constexpr std::string_view A_X = "x";
    static constexpr std::string_view A_Y = "y";
    static constexpr std::string_view A_SKEW_X = "skX";
    static constexpr std::string_view A_SKEW_Y = "skY";
    static constexpr std::string_view A_SCALE_X = "scX";
    static constexpr std::string_view A_SCALE_Y = "scY";
    // The older formats keep a display's pivot; format "4.0" does not.
    static constexpr std::string_view A_PIVOT_X = "pX";
    static constexpr std::string_view A_PIVOT_Y = "pY";
    // Offsets are added to a channel, so 0 is neutral; the multipliers further down have 1 as
    // their neutral value in a ColorTransform, written as 100 percent in the data.
    static constexpr std::string_view A_ALPHA_OFFSET = "aO";
    static constexpr std::string_view A_RED_OFFSET = "rO";
    static constexpr std::string_view A_GREEN_OFFSET = "gO";
    static constexpr std::string_view A_BLUE_OFFSET = "bO";
    static constexpr std::string_view A_ALPHA_MULTIPLIER = "aM";
    static constexpr std::string_view A_RED_MULTIPLIER = "rM";
    static constexpr std::string_view A_GREEN_MULTIPLIER = "gM";
    static constexpr std::string_view A_BLUE_MULTIPLIER = "bM";
    // XML form has no curves, so this key matters to the object form only.
    static constexpr std::string_view A_CURVE = "curve";
    // Added to the scale change of a tween: going from 1 to 1.5 with an offset of 0.25 gives a
    // change of 0.75.
    static constexpr std::string_view A_SCALE_X_OFFSET = "scXOffset";
    static constexpr std::string_view A_SCALE_Y_OFFSET = "scYOffset";
    static constexpr std::string_view A_SCALE_MODE = "scaleMode";
    static constexpr std::string_view A_FIXED_ROTATION = "fixedRotation";
};

}  // namespace devodeVuder
