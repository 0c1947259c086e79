#pragma once
// A small skeleton package written the way the editor writes one: a "4.0" value tree and an atlas
// over an 8 × 8 PNG of four coloured 4 × 4 squares, packed with DataSerializer. Ten frames a
// second, so a frame is 100 ms.
//
// Armature "Hero": bone "root" at (40, 50) with slot "body" (Img/red); bone "arm" at (10, 0) under
// it with slot "hand" (Img/blue, then Img/green), drawn above the body (z 1 against 0).
//   "walk" (1 s, endless, no fade): root moves 0 → 20 → 0 in x (linear, 500 ms each way); arm
//     turns to 90°; hand shows Img/green at half alpha from 500 ms; body goes on top (z 5) from
//     500 ms; the animation's own frames carry the event "step" at 0 and the sound "thud" at 500.
//   "jump" (500 ms, once, 0.2 s fade): root moves -20 in y; the frame event "land" at 400 ms.
// Armature "Rider": bone "saddle" with slot "mount", which shows a Hero as its child armature;
// its own "walk" holds the saddle still.

#include <vector>

#include "devodeVuder/objects/DataSerializer.h"
#include "platform/image/BitmapData.h"
#include "platform/image/ImageCodec.h"
#include "platform/core/Value.h"

namespace herotest {

using platform::Value;

inline Value obj(std::initializer_list<std::pair<std::string, Value>> members) {
    return Value::newObject(members);
}
inline Value arr(std::initializer_list<Value> items) { return Value::newArray(items); }

inline Value heroSkeleton() {
    Value bones = arr({obj({{"name", "root"}, {"length", 0}, {"transform", obj({{"x", 40}, {"y", 50}})}}),
                       obj({{"name", "arm"}, {"parent", "root"}, {"length", 0}, {"transform", obj({{"x", 10}})}})});
    Value slots = arr({obj({{"name", "body"}, {"parent", "root"}, {"z", 0}, {"displayIndex", 0}}),
                       obj({{"name", "hand"}, {"parent", "arm"}, {"z", 1}, {"displayIndex", 0}})});
    auto image = [](const char* name) { return obj({{"name", name}, {"type", "image"}, {"transform", obj({})}}); };
    Value skins = arr({obj({{"name", ""},
                            {"slot", arr({obj({{"name", "body"}, {"display", arr({image("Img/red")})}}),
                                          obj({{"name", "hand"},
                                               {"display", arr({image("Img/blue"), image("Img/green")})}})})}})});
    Value walk = obj(
        {{"name", "walk"},
         {"duration", 10},
         {"playTimes", 0},
         {"fadeInTime", 0},
         {"frame", arr({obj({{"duration", 5}, {"event", "step"}}), obj({{"duration", 5}, {"sound", "thud"}})})},
         {"bone", arr({obj({{"name", "root"},
                            {"frame", arr({obj({{"duration", 5}, {"tweenEasing", 0}, {"transform", obj({{"x", 0}})}}),
                                           obj({{"duration", 5}, {"tweenEasing", 0}, {"transform", obj({{"x", 20}})}})})}}),
                       obj({{"name", "arm"},
                            {"frame", arr({obj({{"duration", 10}, {"transform", obj({{"skX", 90}, {"skY", 90}})}})})}})})},
         {"slot", arr({obj({{"name", "hand"},
                            {"frame", arr({obj({{"duration", 5}, {"displayIndex", 0}}),
                                           obj({{"duration", 5}, {"displayIndex", 1}, {"color", obj({{"aM", 50}})}})})}}),
                       obj({{"name", "body"},
                            {"frame", arr({obj({{"duration", 5}, {"z", 0}}), obj({{"duration", 5}, {"z", 5}})})}})})}});
    Value jump = obj({{"name", "jump"},
                      {"duration", 5},
                      {"playTimes", 1},
                      {"fadeInTime", 0.2},
                      {"frame", arr({obj({{"duration", 4}}), obj({{"duration", 1}, {"event", "land"}})})},
                      {"bone", arr({obj({{"name", "root"},
                                         {"frame", arr({obj({{"duration", 5}, {"transform", obj({{"y", -20}})}})})}})})}});
    Value armature = obj({{"name", "Hero"},
                          {"bone", bones},
                          {"slot", slots},
                          {"skin", skins},
                          {"animation", arr({walk, jump})}});
    Value rider = obj(
        {{"name", "Rider"},
         {"bone", arr({obj({{"name", "saddle"}, {"length", 0}, {"transform", obj({{"x", 5}})}})})},
         {"slot", arr({obj({{"name", "mount"}, {"parent", "saddle"}, {"displayIndex", 0}})})},
         {"skin", arr({obj({{"name", ""},
                            {"slot", arr({obj({{"name", "mount"},
                                               {"display", arr({obj({{"name", "Hero"},
                                                                     {"type", "armature"},
                                                                     {"transform", obj({})}})})}})})}})})},
         // A bone without a timeline in an animation has its slots hidden by it: the saddle gets one.
         {"animation", arr({obj({{"name", "walk"},
                                 {"duration", 10},
                                 {"playTimes", 0},
                                 {"bone", arr({obj({{"name", "saddle"},
                                                    {"frame", arr({obj({{"duration", 10}})})}})})}})})}});
    return obj({{"version", "4.0"},
                {"name", "hero"},
                {"frameRate", 10},
                {"isGlobal", 0},
                {"armature", arr({armature, rider})}});
}

inline Value heroAtlas() {
    auto region = [](const char* name, int x, int y) {
        return obj({{"name", name}, {"x", x}, {"y", y}, {"width", 4}, {"height", 4}});
    };
    return obj({{"name", "heroAtlas"},
                {"SubTexture", arr({region("Img/red", 0, 0), region("Img/blue", 4, 0), region("Img/green", 0, 4),
                                    region("Img/white", 4, 4)})}});
}

inline std::vector<uint8_t> heroImage() {
    platform::BitmapData bitmap(8, 8, true, 0);
    bitmap.fillRect(platform::Rectangle(0, 0, 4, 4), 0xFFFF0000);
    bitmap.fillRect(platform::Rectangle(4, 0, 4, 4), 0xFF0000FF);
    bitmap.fillRect(platform::Rectangle(0, 4, 4, 4), 0xFF00FF00);
    bitmap.fillRect(platform::Rectangle(4, 4, 4, 4), 0xFFFFFFFF);
    return platform::encodePNG(bitmap);
}

inline platform::Ref<platform::ByteArray> heroPackage(std::vector<uint8_t> image = heroImage()) {
    platform::ByteArray imageBytes(std::move(image));
    return devodeVuder::DataSerializer::compressDataToByteArray(heroSkeleton(), heroAtlas(), &imageBytes);
}

}  // namespace herotest
