/*
 * Implements the conversions, checked access and comparisons of dynamic values, and the lookups in
 * the arrays and objects they hold. A value's kind is the index of its variant alternative, except
 * for references, which share index 7 and carry a separate kind settled when the reference is
 * assigned. Checked accessors throw TypeError on a mismatch, whereas lookups answer with one
 * shared undefined value, so they can return a reference even when nothing is found.
 */
#include "platform/core/Value.h"

#include <cmath>

#include "platform/data/ByteArray.h"
#include "platform/core/Numbers.h"

namespace platform {

namespace {
// Lookups that find nothing return a reference to this one object, so it has to outlive their
// callers' use of it.
const Value kUndefined;
}

// Needed when the static type of the pointer could stand for an array, object or byte array; other
// types become Ref without a cast.
Value::Type Value::classifyDynamic(Object* p) noexcept {
    if (dynamic_cast<Array*>(p)) return Type::Array;
    if (dynamic_cast<ValueObject*>(p)) return Type::Object;
    if (dynamic_cast<ByteArray*>(p)) return Type::ByteArray;
    return Type::Ref;
}

void Value::assignRef(Ref<Object> r, Type kind) noexcept {
    // An empty reference is stored as null, so that toString and the accessors can use the object
    // without testing the pointer.
    if (!r) {
        mData = NullTag{};
        return;
    }
    mData = std::move(r);
    mRefKind = kind;
}

const char* Value::typeName() const noexcept {
    switch (type()) {
        case Type::Undefined: return "undefined";
        case Type::Null: return "null";
        case Type::Boolean: return "Boolean";
        case Type::Int: return "int";
        case Type::Uint: return "uint";
        case Type::Number: return "Number";
        case Type::String: return "String";
        case Type::Array: return "Array";
        case Type::Object: return "Object";
        case Type::ByteArray: return "ByteArray";
        case Type::Ref: return "Object";
    }
    return "Object";
}

bool Value::toBoolean() const noexcept {
    switch (mData.index()) {
        case 0:
        case 1: return false;
        case 2: return std::get<2>(mData);
        case 3: return std::get<3>(mData) != 0;
        case 4: return std::get<4>(mData) != 0;
        case 5: {
            double d = std::get<5>(mData);
            return d != 0 && !std::isnan(d);
        }
        case 6: return !std::get<6>(mData).empty();
        default: return true;
    }
}

// Undefined becomes NaN but null becomes 0, and a reference is NaN even if it is an array holding
// one number.
double Value::toNumber() const noexcept {
    switch (mData.index()) {
        case 0: return NaN;
        case 1: return 0;
        case 2: return std::get<2>(mData) ? 1 : 0;
        case 3: return std::get<3>(mData);
        case 4: return std::get<4>(mData);
        case 5: return std::get<5>(mData);
        case 6: return stringToNumber(std::get<6>(mData));
        default: return NaN;
    }
}

int32_t Value::toInt() const noexcept {
    if (mData.index() == 3) return std::get<3>(mData);
    // The 32 bits are kept unchanged, so a uint of 4294967295 gives -1; kinds other than int and
    // uint go through a double first.
    if (mData.index() == 4) return static_cast<int32_t>(std::get<4>(mData));
    return toInt32(toNumber());
}

uint32_t Value::toUint() const noexcept {
    if (mData.index() == 4) return std::get<4>(mData);
    if (mData.index() == 3) return static_cast<uint32_t>(std::get<3>(mData));
    return toUint32(toNumber());
}

std::string Value::toString() const {
    switch (type()) {
        case Type::Undefined: return "undefined";
        case Type::Null: return "null";
        case Type::Boolean: return std::get<2>(mData) ? "true" : "false";
        case Type::Int: return std::to_string(std::get<3>(mData));
        case Type::Uint: return std::to_string(std::get<4>(mData));
        case Type::Number: return numberToString(std::get<5>(mData));
        case Type::String: return std::get<6>(mData);
        case Type::Array: {
            // Array.toString: elements joined by commas, null and undefined as empty texts.
            std::string out;
            const auto& items = array().items;
            for (size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                // A nested array adds its own commas to the same text: [1, null, [2, 3]] reads
                // 1,,2,3.
                if (!items[i].isNullish()) out += items[i].toString();
            }
            return out;
        }
        case Type::ByteArray: return byteArray().toString();
        case Type::Object:
        case Type::Ref: return "[object " + ref()->className() + "]";
    }
    return "";
}

// The checked accessors do not coerce between kinds: an int 1 is refused here, while toBoolean
// turns it into true.
bool Value::boolean() const {
    if (!isBoolean()) throw TypeError(std::string("Expected a Boolean, got ") + typeName(), 1034);
    return std::get<2>(mData);
}

double Value::number() const {
    if (!isNumeric()) throw TypeError(std::string("Expected a Number, got ") + typeName(), 1034);
    return toNumber();
}

const std::string& Value::string() const {
    if (!isString()) throw TypeError(std::string("Expected a String, got ") + typeName(), 1034);
    return std::get<6>(mData);
}

Array& Value::array() const {
    if (!isArray()) throw TypeError(std::string("Expected an Array, got ") + typeName(), 1034);
    return *static_cast<Array*>(ref());
}

ValueObject& Value::object() const {
    if (!isObject()) throw TypeError(std::string("Expected an Object, got ") + typeName(), 1034);
    return *static_cast<ValueObject*>(ref());
}

ByteArray& Value::byteArray() const {
    if (!isByteArray()) throw TypeError(std::string("Expected a ByteArray, got ") + typeName(), 1034);
    return *static_cast<ByteArray*>(ref());
}

Ref<Array> Value::arrayRef() const { return isArray() ? Ref<Array>(&array()) : Ref<Array>(); }
Ref<ValueObject> Value::objectRef() const { return isObject() ? Ref<ValueObject>(&object()) : Ref<ValueObject>(); }
Ref<ByteArray> Value::byteArrayRef() const {
    return isByteArray() ? Ref<ByteArray>(&byteArray()) : Ref<ByteArray>();
}

const Value& Value::operator[](size_t i) const noexcept {
    if (!isArray()) return kUndefined;
    return static_cast<Array*>(ref())->at(i);
}

const Value& Value::get(std::string_view key) const noexcept {
    switch (type()) {
        case Type::Object: return static_cast<ValueObject*>(ref())->get(key);
        case Type::Array: return static_cast<Array*>(ref())->get(key);
        default: return kUndefined;
    }
}

bool Value::has(std::string_view key) const noexcept {
    switch (type()) {
        case Type::Object: return static_cast<ValueObject*>(ref())->has(key);
        // Only the named part of an array is searched, so asking for "0" does not find element 0.
        case Type::Array: {
            for (const auto& [k, v] : static_cast<Array*>(ref())->named)
                if (k == key) return true;
            return false;
        }
        default: return false;
    }
}

bool Value::strictEquals(const Value& o) const noexcept {
    // Int, uint and double count as one kind, so they are compared before the index test, which
    // would call int 1 and double 1.0 different.
    if (isNumeric() && o.isNumeric()) {
        if (isDouble() || o.isDouble()) return toNumber() == o.toNumber();
        if (isInt() && o.isInt()) return std::get<3>(mData) == std::get<3>(o.mData);
        if (isUint() && o.isUint()) return std::get<4>(mData) == std::get<4>(o.mData);
        // A mixed int and uint pair is compared as doubles: int -1 and uint 4294967295 share their
        // bits but are not equal.
        return toNumber() == o.toNumber();
    }
    if (mData.index() != o.mData.index()) return false;
    switch (mData.index()) {
        case 0:
        case 1: return true;
        case 2: return std::get<2>(mData) == std::get<2>(o.mData);
        case 6: return std::get<6>(mData) == std::get<6>(o.mData);
        case 7: return ref() == o.ref();
        default: return false;
    }
}

bool Value::looseEquals(const Value& o) const noexcept {
    if (isNullish() && o.isNullish()) return true;
    // So null is not loosely equal to 0 or false, although toNumber gives 0 for all three.
    if (isNullish() || o.isNullish()) return false;
    if (strictEquals(o)) return true;
    bool scalarA = isNumeric() || isString() || isBoolean();
    bool scalarB = o.isNumeric() || o.isString() || o.isBoolean();
    // True and 1 meet here as 1 == 1. Two texts are left out, since strictEquals has already
    // compared them by content.
    if (scalarA && scalarB && !(isString() && o.isString())) return toNumber() == o.toNumber();
    return false;
}

const Value& Array::at(size_t i) const noexcept { return i < items.size() ? items[i] : kUndefined; }

void Array::set(size_t i, Value v) {
    // Growing can move the elements, so references obtained from at() may not survive it. Writing
    // index 5 of an empty array gives length 6, with undefined in 0 to 4.
    if (i >= items.size()) items.resize(i + 1);
    items[i] = std::move(v);
}

const Value& Array::get(std::string_view key) const noexcept {
    for (const auto& [k, v] : named)
        if (k == key) return v;
    return kUndefined;
}

// The search keeps one entry per key: a repeated key changes the value in place and keeps its
// position.
void Array::setNamed(std::string key, Value v) {
    for (auto& [k, old] : named)
        if (k == key) {
            old = std::move(v);
            return;
        }
    named.emplace_back(std::move(key), std::move(v));
}

ValueObject::ValueObject(std::initializer_list<std::pair<std::string, Value>> init) {
    for (const auto& [k, v] : init) set(k, v);
}

const Value& ValueObject::get(std::string_view key) const noexcept {
    for (const auto& [k, v] : props)
        if (k == key) return v;
    return kUndefined;
}

bool ValueObject::has(std::string_view key) const noexcept {
    for (const auto& [k, v] : props)
        if (k == key) return true;
    return false;
}

void ValueObject::set(std::string_view key, Value v) {
    for (auto& [k, old] : props)
        if (k == key) {
            old = std::move(v);
            return;
        }
    props.emplace_back(std::string(key), std::move(v));
}

// Stops at the first match, which is enough as long as names are unique; props is public, so code
// that appends to it directly must keep them so.
bool ValueObject::remove(std::string_view key) {
    for (auto it = props.begin(); it != props.end(); ++it)
        if (it->first == key) {
            props.erase(it);
            return true;
        }
    return false;
}

}  // namespace platform
