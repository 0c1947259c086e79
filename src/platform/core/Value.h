#pragma once
// A dynamic value: what the original left untyped (event data, decoded AMF3 and XML data, store
// contents, argument lists of stored calls).
//
// Arrays, anonymous objects, byte arrays and any other Object are held by reference, as in the
// original: copying a Value that holds an array shares the array. Undefined and null are distinct.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Object.h"

namespace platform {

class Array;
class ValueObject;
class ByteArray;

class Value {
public:
    enum class Type : uint8_t { Undefined, Null, Boolean, Int, Uint, Number, String, Array, Object, ByteArray, Ref };

    Value() noexcept = default;  // undefined
    Value(std::nullptr_t) noexcept : mData(NullTag{}) {}
    Value(bool b) noexcept : mData(b) {}
    Value(int32_t i) noexcept : mData(i) {}
    Value(uint32_t u) noexcept : mData(u) {}
    Value(double d) noexcept : mData(d) {}
    Value(float f) noexcept : mData(static_cast<double>(f)) {}
    // Wider integers become numbers, as the original had no 64-bit integers.
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                            !std::is_same_v<I, int32_t> && !std::is_same_v<I, uint32_t> &&
                                            !std::is_same_v<I, char>,
                                        int> = 0>
    Value(I i) noexcept : mData(static_cast<double>(i)) {}
    Value(const char* s) : mData(s ? Data(std::string(s)) : Data(NullTag{})) {}
    Value(std::string s) noexcept : mData(std::move(s)) {}
    Value(std::string_view s) : mData(std::string(s)) {}
    template <class T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Value(const Ref<T>& r) {
        assignRef(Ref<Object>(r), classify<T>(r.get()));
    }
    template <class T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Value(T* p) : Value(Ref<T>(p)) {}

    static Value undefined() noexcept { return Value(); }
    static Value null() noexcept { return Value(nullptr); }
    // A new array holding the given values.
    static Value newArray(std::initializer_list<Value> items = {});
    // A new anonymous object holding the given properties in order.
    static Value newObject(std::initializer_list<std::pair<std::string, Value>> props = {});

    Type type() const noexcept {
        return mData.index() < 7 ? static_cast<Type>(mData.index()) : mRefKind;
    }
    const char* typeName() const noexcept;

    bool isUndefined() const noexcept { return mData.index() == 0; }
    bool isNull() const noexcept { return mData.index() == 1; }
    bool isNullish() const noexcept { return mData.index() <= 1; }
    bool isBoolean() const noexcept { return mData.index() == 2; }
    bool isInt() const noexcept { return mData.index() == 3; }
    bool isUint() const noexcept { return mData.index() == 4; }
    bool isDouble() const noexcept { return mData.index() == 5; }
    bool isNumeric() const noexcept { return mData.index() >= 3 && mData.index() <= 5; }
    bool isString() const noexcept { return mData.index() == 6; }
    bool isReference() const noexcept { return mData.index() == 7; }
    bool isArray() const noexcept { return type() == Type::Array; }
    bool isObject() const noexcept { return type() == Type::Object; }
    bool isByteArray() const noexcept { return type() == Type::ByteArray; }

    // Coercions with the original runtime's rules.
    bool toBoolean() const noexcept;
    double toNumber() const noexcept;
    int32_t toInt() const noexcept;
    uint32_t toUint() const noexcept;
    std::string toString() const;

    // Checked access: throws TypeError when the value is not of that kind.
    bool boolean() const;
    double number() const;  // any numeric kind
    const std::string& string() const;
    Array& array() const;
    ValueObject& object() const;
    ByteArray& byteArray() const;
    Ref<Array> arrayRef() const;
    Ref<ValueObject> objectRef() const;
    Ref<ByteArray> byteArrayRef() const;
    // Any reference kind (array, object, byte array or other Object); null for the others.
    Object* ref() const noexcept { return mData.index() == 7 ? std::get<7>(mData).get() : nullptr; }
    template <class T>
    T* refAs() const noexcept {
        return dynamic_cast<T*>(ref());
    }

    // Element i of an array, undefined when out of range or not an array.
    const Value& operator[](size_t i) const noexcept;
    // Property of an anonymous object (or named property of an array); undefined when absent.
    const Value& get(std::string_view key) const noexcept;
    bool has(std::string_view key) const noexcept;

    // ===: numbers by value whatever their kind (NaN unequal to itself), texts by content, the
    // reference kinds by identity.
    bool strictEquals(const Value& o) const noexcept;
    // ==: as strictEquals, plus null == undefined, and numbers, texts and booleans compared as numbers.
    bool looseEquals(const Value& o) const noexcept;
    bool operator==(const Value& o) const noexcept { return strictEquals(o); }

private:
    struct NullTag {};
    using Data = std::variant<std::monostate, NullTag, bool, int32_t, uint32_t, double, std::string, Ref<Object>>;

    template <class T>
    static Type classify(T* p) noexcept {
        if (!p) return Type::Null;
        if constexpr (std::is_convertible_v<Array*, T*> || std::is_convertible_v<ValueObject*, T*> ||
                      std::is_convertible_v<ByteArray*, T*>) {
            return classifyDynamic(p);
        } else {
            return Type::Ref;
        }
    }
    static Type classifyDynamic(Object* p) noexcept;
    void assignRef(Ref<Object> r, Type kind) noexcept;

    Data mData;
    Type mRefKind = Type::Ref;
};

// The dense and the named part of an array, held by reference inside Values.
class Array : public Object {
public:
    Array() = default;
    Array(std::initializer_list<Value> init) : items(init) {}
    explicit Array(std::vector<Value> init) : items(std::move(init)) {}
    std::string qualifiedClassName() const override { return "Array"; }

    size_t length() const noexcept { return items.size(); }
    // Element i, undefined when out of range.
    const Value& at(size_t i) const noexcept;
    // Sets element i, growing the array with undefined as needed.
    void set(size_t i, Value v);
    void push(Value v) { items.push_back(std::move(v)); }
    // Named properties (the associative part).
    const Value& get(std::string_view key) const noexcept;
    void setNamed(std::string key, Value v);

    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> named;
};

// An anonymous (or, from AMF3, typed) dynamic object: properties in insertion order.
class ValueObject : public Object {
public:
    ValueObject() = default;
    ValueObject(std::initializer_list<std::pair<std::string, Value>> init);
    std::string qualifiedClassName() const override { return typeName.empty() ? "Object" : typeName; }

    const Value& get(std::string_view key) const noexcept;
    bool has(std::string_view key) const noexcept;
    void set(std::string_view key, Value v);
    bool remove(std::string_view key);
    size_t size() const noexcept { return props.size(); }

    // The class alias of a typed object; empty for an anonymous one.
    std::string typeName;
    std::vector<std::pair<std::string, Value>> props;
};

inline Value Value::newArray(std::initializer_list<Value> items) { return Value(makeRef<Array>(items)); }
inline Value Value::newObject(std::initializer_list<std::pair<std::string, Value>> props) {
    return Value(makeRef<ValueObject>(props));
}

// Converts a value to a C++ parameter type with the original's coercion rules; TypeError when an
// object of the wrong class is given. Used by callbacks and stored argument lists.
template <class P, class = void>
struct ValueCast;

template <>
struct ValueCast<Value> {
    static const Value& from(const Value& v) noexcept { return v; }
};
template <>
struct ValueCast<bool> {
    static bool from(const Value& v) noexcept { return v.toBoolean(); }
};
template <>
struct ValueCast<int32_t> {
    static int32_t from(const Value& v) noexcept { return v.toInt(); }
};
template <>
struct ValueCast<uint32_t> {
    static uint32_t from(const Value& v) noexcept { return v.toUint(); }
};
template <>
struct ValueCast<double> {
    static double from(const Value& v) noexcept { return v.toNumber(); }
};
template <>
struct ValueCast<std::string> {
    // null and undefined stay distinguishable from text only through Value; here they read "null".
    static std::string from(const Value& v) { return v.isNullish() ? std::string("null") : v.toString(); }
};
template <class T>
struct ValueCast<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static T* from(const Value& v) {
        if (v.isNullish()) return nullptr;
        T* p = dynamic_cast<T*>(v.ref());
        if (!p) throw TypeError("Type Coercion failed: cannot convert " + v.toString() + " to " +
                                    demangledTypeName(typeid(T)),
                                1034);
        return p;
    }
};
template <class T>
struct ValueCast<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static Ref<T> from(const Value& v) { return Ref<T>(ValueCast<T*>::from(v)); }
};

}  // namespace platform
