/*
 * Turns a DevodeVuderData into indented text by walking its lists in the order they are stored:
 * bones, slots, skins, then animations with their timelines and frames. One string stream is
 * shared by the function and by the lambdas that write frames, so the order of the calls is the
 * order of the text. The lists are not sorted, so two models that hold the same items in a
 * different order give different text.
 */
#pragma once
// The whole of a parsed skeleton data set as text, one line per object, so that two reads can be
// compared in one assertion and a difference shows as the line that differs. Numbers are written
// in their shortest exact form, NaN as "NaN".

#include <sstream>
#include <string>

#include "devodeVuder/objects/DevodeVuderData.h"
#include "platform/core/Numbers.h"

namespace testsupport {

// Booleans and whole numbers go straight to the stream, so true shows as 1 and false as 0.
// Floating-point values go through numberToString, since the stream's default of six significant
// digits would make close values look alike.
inline std::string modelText(const devodeVuder::DevodeVuderData& data) {
    using platform::numberToString;
    std::ostringstream out;
    auto point = [&](const platform::Point& p) { return numberToString(p.x) + "," + numberToString(p.y); };
    // Leaves its line open so that the caller can add the fields of the concrete frame type and
    // end the line itself.
    auto frame = [&](const devodeVuder::Frame& f) {
        out << "    frame " << f.position << "+" << f.duration << " action=" << f.action << " event=" << f.event
            << " sound=" << f.sound;
        // The curve is optional. A frame without one gets no curve field, which sets it apart from
        // a curve with both points at zero.
        if (f.curve) out << " curve=" << point(f.curve->point1()) << ";" << point(f.curve->point2());
    };
    auto transformFrame = [&](const devodeVuder::Frame& base) {
        // The cast is to a reference, so a frame of another type throws std::bad_cast instead of
        // being printed with fields missing.
        const auto& f = dynamic_cast<const devodeVuder::TransformFrame&>(base);
        frame(f);
        out << " ease=" << numberToString(f.tweenEasing) << " rotate=" << f.tweenRotate << " tweenScale=" << f.tweenScale
            << " visible=" << f.visible << " {" << f.transform.toString() << "} global {" << f.global.toString()
            << "} pivot=" << point(f.pivot) << " scaleOffset=" << point(f.scaleOffset) << "\n";
    };
    out << "data " << data.name << " global=" << data.isGlobalData << "\n";
    for (const auto& armature : data.armatureDataList()) {
        out << "armature " << armature->name << "\n";
        for (const auto& b : armature->boneDataList())
            out << "  bone " << b->name << " parent=" << b->parent << " length=" << numberToString(b->length)
                << " inherit=" << b->inheritRotation << b->inheritScale << " {" << b->transform.toString()
                << "} global {" << b->global.toString() << "}\n";
        // An armature's own slots show just the number of their displays; the skins further down
        // write out the displays they hold.
        for (const auto& s : armature->slotDataList())
            out << "  slot " << s->name << " parent=" << s->parent << " z=" << numberToString(s->zOrder)
                << " blend=" << s->blendMode << " index=" << s->displayIndex << " displays=" << s->displayDataList().size()
                << "\n";
        for (const auto& skin : armature->skinDataList()) {
            out << "  skin " << skin->name << "\n";
            for (const auto& s : skin->slotDataList()) {
                out << "    skin slot " << s->name << "\n";
                // inMap compares addresses, not names: it is 1 if looking the name up in the data
                // gives this very object, and 0 if it gives another one of the same name.
                for (const auto& d : s->displayDataList())
                    out << "      display " << d->name << " type=" << d->type << " {" << d->transform.toString()
                        << "} pivot=" << point(d->pivot) << " inMap=" << (data.getDisplayDataByName(d->name) == d.get())
                        << "\n";
            }
        }
        for (const auto& a : armature->animationDataList()) {
            out << "  animation " << a->name << " rate=" << a->frameRate << " duration=" << a->duration
                << " times=" << a->playTimes << " fade=" << numberToString(a->fadeTime)
                << " scale=" << numberToString(a->scale) << " ease=" << numberToString(a->tweenEasing)
                << " auto=" << a->autoTween << " last=" << a->lastFrameDuration << " hidden=";
            // Each name is followed by a semicolon, so "a" and "b" give "hidden=a;b;" and an empty
            // list leaves "hidden=" bare.
            for (const auto& name : a->hideTimelineNameMap) out << name << ";";
            out << "\n";
            // The animation's own frames take the same path as bone frames, so they too must be
            // TransformFrame objects.
            for (const auto& f : a->frameList()) transformFrame(*f);
            for (const auto& t : a->timelineList()) {
                out << "   bone timeline " << t->name << " duration=" << t->duration << " scale=" << numberToString(t->scale)
                    << " offset=" << numberToString(t->offset) << " pivot=" << point(t->originPivot)
                    << " transformed=" << t->transformed << " origin {" << t->originTransform.toString() << "}\n";
                for (const auto& f : t->frameList()) transformFrame(*f);
            }
            for (const auto& t : a->slotTimelineList()) {
                out << "   slot timeline " << t->name << " duration=" << t->duration << " scale=" << numberToString(t->scale)
                    << " offset=" << numberToString(t->offset) << " transformed=" << t->transformed << "\n";
                for (const auto& base : t->frameList()) {
                    const auto& f = dynamic_cast<const devodeVuder::SlotFrame&>(*base);
                    frame(f);
                    out << " ease=" << numberToString(f.tweenEasing) << " index=" << f.displayIndex
                        << " visible=" << f.visible << " z=" << numberToString(f.zOrder);
                    // No colour and a colour that changes nothing stay distinct, because the field
                    // is left out for the first. The four multipliers come before the four
                    // offsets, both in the order red, green, blue, alpha.
                    if (f.color) {
                        const platform::ColorTransform& c = *f.color;
                        out << " color=" << numberToString(c.redMultiplier) << "," << numberToString(c.greenMultiplier)
                            << "," << numberToString(c.blueMultiplier) << "," << numberToString(c.alphaMultiplier) << ","
                            << numberToString(c.redOffset) << "," << numberToString(c.greenOffset) << ","
                            << numberToString(c.blueOffset) << "," << numberToString(c.alphaOffset);
                    }
                    out << "\n";
                }
            }
        }
    }
    return out.str();
}

}  // namespace testsupport
