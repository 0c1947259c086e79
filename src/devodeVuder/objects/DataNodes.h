#pragma once
// The two shapes skeleton and atlas data come in, behind one set of reads, so that one reader
// serves both. A node is a map of the object form or an element of the XML form; the reading
// rules are applied to a map's values or to an element's attribute texts. Where the forms read a
// key differently, the node says so here and the readers stay the same.
//
// Internal to the skeleton readers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devodeVuder/objects/CurveData.h"
#include "devodeVuder/objects/ReadingRules.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Value.h"
#include "platform/data/Xml.h"

namespace devodeVuder::detail {

// A map of the object form (any value: one of another kind reads as a map without keys).
class ObjectNode {
public:
    static constexpr bool isXml = false;

    explicit ObjectNode(const platform::Value& value) noexcept : mValue(&value) {}
    const platform::Value& value() const noexcept { return *mValue; }

    // Text value; null (absent included) is kept as the empty text.
    std::string text(std::string_view key) const { return rules::getText(*mValue, key); }
    // Text value; nullopt for null or absent.
    std::optional<std::string> textOrNull(std::string_view key) const { return rules::textValue(mValue->get(key)); }
    double plainNumber(std::string_view key) const noexcept { return rules::plainNumber(mValue->get(key)); }
    int32_t integer(std::string_view key) const noexcept { return rules::integerValue(mValue->get(key)); }
    double number(std::string_view key, double defaultValue) const {
        return rules::getNumber(*mValue, key, defaultValue);
    }
    bool flag(std::string_view key, bool defaultValue) const { return rules::getBoolean(*mValue, key, defaultValue); }
    // A count of frames, fractions kept.
    double frames(std::string_view key) const noexcept { return plainNumber(key); }
    bool globalFlag(std::string_view key) const noexcept { return rules::globalFlag(mValue->get(key)); }
    bool rotatedFlag(std::string_view key) const noexcept { return rules::rotatedFlag(mValue->get(key)); }
    // The atlas name, as given.
    platform::Value atlasName(std::string_view key) const { return mValue->get(key); }

    // A record: present unless absent or null.
    std::optional<ObjectNode> record(std::string_view key) const noexcept {
        const platform::Value& v = mValue->get(key);
        if (v.isNullish()) return std::nullopt;
        return ObjectNode(v);
    }
    // A colour record: present when its value counts as true.
    std::optional<ObjectNode> colorRecord(std::string_view key) const noexcept {
        const platform::Value& v = mValue->get(key);
        if (!v.toBoolean()) return std::nullopt;
        return ObjectNode(v);
    }
    // Exactly four numbers make a curve.
    platform::Ref<CurveData> curve(std::string_view key) const {
        const platform::Value& v = mValue->get(key);
        if (!v.isArray() || v.array().length() != 4) return nullptr;
        auto curve = platform::makeRef<CurveData>();
        curve->setPointList({{rules::plainNumber(v[0]), rules::plainNumber(v[1])},
                             {rules::plainNumber(v[2]), rules::plainNumber(v[3])}});
        return curve;
    }

    // Calls fn(ObjectNode) for each element of the list under key, in order. An absent or null
    // key, or a value that is not a list, is an empty list; a null element is the null-reference
    // error.
    template <class Fn>
    void each(std::string_view key, Fn&& fn) const {
        const platform::Value& list = mValue->get(key);
        if (!list.isArray()) return;
        const auto& items = list.array().items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].isNullish()) throw platform::NullReferenceError(std::string(key));
            fn(ObjectNode(items[i]));
        }
    }

private:
    const platform::Value* mValue;
};

// An element of the XML form: keys are attributes, lists are child elements in document order,
// records are the first child of their name.
class XmlNode {
public:
    static constexpr bool isXml = true;

    explicit XmlNode(platform::XmlElement element) noexcept : mElement(element) {}
    platform::XmlElement element() const noexcept { return mElement; }

    // An absent attribute reads as the empty text.
    std::string text(std::string_view key) const { return std::string(mElement.attribute(key)); }
    std::optional<std::string> textOrNull(std::string_view key) const { return text(key); }
    // The empty text, and so an absent attribute, gives 0.
    double plainNumber(std::string_view key) const noexcept {
        return platform::stringToNumber(mElement.attribute(key));
    }
    int32_t integer(std::string_view key) const noexcept { return platform::toInt32(plainNumber(key)); }
    double number(std::string_view key, double defaultValue) const {
        return mElement.hasAttribute(key) ? rules::numberValue(mElement.attribute(key)) : defaultValue;
    }
    bool flag(std::string_view key, bool defaultValue) const {
        return mElement.hasAttribute(key) ? rules::flagValue(mElement.attribute(key)) : defaultValue;
    }
    // A count of frames: whole frames only.
    double frames(std::string_view key) const noexcept { return integer(key); }
    // False only for the exact text "0".
    bool globalFlag(std::string_view key) const noexcept {
        return !(mElement.hasAttribute(key) && mElement.attribute(key) == "0");
    }
    bool rotatedFlag(std::string_view key) const noexcept { return mElement.attribute(key) == "true"; }
    platform::Value atlasName(std::string_view key) const { return platform::Value(text(key)); }

    std::optional<XmlNode> record(std::string_view key) const noexcept {
        platform::XmlElement child = mElement.child(key);
        if (!child) return std::nullopt;
        return XmlNode(child);
    }
    std::optional<XmlNode> colorRecord(std::string_view key) const noexcept { return record(key); }
    // This form carries no curves.
    platform::Ref<CurveData> curve(std::string_view) const noexcept { return nullptr; }

    template <class Fn>
    void each(std::string_view key, Fn&& fn) const {
        for (platform::XmlElement child : mElement.children(key)) fn(XmlNode(child));
    }

private:
    platform::XmlElement mElement;
};

}  // namespace devodeVuder::detail
