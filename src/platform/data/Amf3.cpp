/*
 * Encodes dynamic values as AMF3 and decodes them again; ByteArray's readObject and writeObject
 * lead here. Both directions recurse over a one-byte marker followed by a payload, and both keep
 * tables of strings, objects and traits, through which a repeated item is written as an index.
 * Reader and writer must therefore enter items in the same order, or later references would point
 * at the wrong entry. The tables last for one top-level value. A read that throws does not move
 * the position of the ByteArray, and a write that fails while encoding adds nothing to it.
 */
#include "platform/data/Amf3.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"

namespace platform {

Value ByteArray::readObject() { return amf3::read(*this); }
void ByteArray::writeObject(const Value& v) { amf3::write(*this, v); }

namespace amf3 {

namespace {

// The values are fixed by the AMF3 format. Only the first and last of the vector and dictionary
// range are named, as the reader refuses the whole range at once.
enum Marker : uint8_t {
    kUndefined = 0x00,
    kNull = 0x01,
    kFalse = 0x02,
    kTrue = 0x03,
    kInteger = 0x04,
    kDouble = 0x05,
    kString = 0x06,
    kXmlDocument = 0x07,
    kDate = 0x08,
    kArray = 0x09,
    kObject = 0x0A,
    kXml = 0x0B,
    kByteArray = 0x0C,
    kVectorInt = 0x0D,
    kDictionary = 0x11,
};

constexpr uint32_t kU29Max = 0x1FFFFFFF;
constexpr uint32_t kLengthMax = kU29Max >> 1;  // lengths and indices share the U29 with a flag bit
// Integers outside -268435456 to 268435455 do not fit the signed 29 bits and are written as
// doubles.
constexpr int32_t kIntMin = -(1 << 28);
constexpr int32_t kIntMax = (1 << 28) - 1;

std::string hexByte(uint32_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b & 0xFFu);
    return buf;
}

// Later members of the same name replace the value of the first one and keep its place, as
// assigning the properties one after another would.
void dedupeMembers(std::vector<std::pair<std::string, Value>>& members) {
    // The first kept members are already unique; each later one is either merged into its namesake
    // or moved down to close the gap. For a=1, b=2, a=3 the result is a=3, b=2.
    size_t kept = 0;
    if (members.size() <= 16) {
        for (size_t i = 0; i < members.size(); ++i) {
            size_t j = 0;
            while (j < kept && members[j].first != members[i].first) ++j;
            if (j < kept) {
                members[j].second = std::move(members[i].second);
            } else {
                if (kept != i) members[kept] = std::move(members[i]);
                ++kept;
            }
        }
        members.resize(kept);
        return;
    }
    std::unordered_map<std::string, size_t> first;
    first.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        // The map copies the name, so moving the member afterwards does not disturb its key. On a
        // repeat, emplace changes nothing and gives the first position.
        auto [it, fresh] = first.emplace(members[i].first, kept);
        if (fresh) {
            if (kept != i) members[kept] = std::move(members[i]);
            ++kept;
        } else {
            members[it->second].second = std::move(members[i].second);
        }
    }
    members.resize(kept);
}

// Decodes one value from a borrowed buffer, which must outlive the reader and stay unchanged while
// it runs; the limits are borrowed too. Damage it detects ends in an exception, and the remaining
// size is checked before bytes are taken.
class Reader {
public:
    Reader(const std::vector<uint8_t>& data, size_t pos, const Limits& limits)
        : mData(data.data()), mSize(data.size()), mPos(pos), mLimits(limits) {}

    size_t position() const { return mPos; }

    // depth counts the containers around this value; only arrays and objects compare it with the
    // limit, since the other kinds cannot nest.
    Value value(uint32_t depth) {
        size_t at = mPos;
        uint8_t marker = byte();
        switch (marker) {
            case kUndefined: return Value();
            case kNull: return Value(nullptr);
            case kFalse: return Value(false);
            case kTrue: return Value(true);
            case kInteger: {
                // Bit 28 is the sign: 0x1FFFFFFF minus 2^29 gives -1, and 0x10000000 gives
                // -268435456.
                uint32_t u = u29();
                // 29-bit two's complement.
                return Value(static_cast<int32_t>(u & 0x10000000u ? static_cast<int64_t>(u) - (int64_t(1) << 29)
                                                                  : static_cast<int64_t>(u)));
            }
            case kDouble: return Value(doubleBE());
            case kString: return Value(string());
            case kXmlDocument:
            case kXml: return xml(marker == kXmlDocument);
            case kDate: return date();
            case kArray: return array(depth);
            case kObject: return object(depth);
            case kByteArray: return byteArray();
            default:
                if (marker >= kVectorInt && marker <= kDictionary)
                    fail("vectors and dictionaries are not supported (marker " + hexByte(marker) + ")", at);
                fail("unknown marker " + hexByte(marker), at);
        }
    }

private:
    // The shape shared by objects of one class: its name, the names of the sealed members, whose
    // values come first and without names, and whether named dynamic members follow.
    struct Traits {
        std::string className;
        bool dynamic;
        std::vector<std::string> sealed;
    };
    // An array or object is entered before its contents are read, so that its index matches the
    // writer's; complete stays false until the contents are in.
    struct Entry {
        Value value;
        bool complete;
    };

    [[noreturn]] void fail(const std::string& what, size_t at) const {
        throw IOError("AMF3: " + what + " at byte " + std::to_string(at), 2030);
    }
    [[noreturn]] void truncated() const {
        throw EOFError("AMF3: the data ends inside a value at byte " + std::to_string(mPos), 2030);
    }
    void need(size_t n) const {
        // mPos never exceeds mSize, so the subtraction cannot wrap, as mPos + n could for a large
        // n.
        if (mSize - mPos < n) truncated();
    }
    // Counts an estimate of the memory the decoded value takes. String references are charged as
    // well, since a few bytes of input can copy a long text many times.
    void charge(size_t n) {
        mDecoded += n;
        if (mDecoded > mLimits.maxDecodedBytes)
            fail("the decoded value exceeds " + std::to_string(mLimits.maxDecodedBytes) + " bytes", mPos);
    }

    uint8_t byte() {
        need(1);
        return mData[mPos++];
    }
    // Takes seven bits per byte, high bits first, while the top bit is set; a fourth byte gives
    // all its eight bits. Bytes 81 00 give 128, and FF FF FF FF give 0x1FFFFFFF.
    uint32_t u29() {
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            uint8_t b = byte();
            if (!(b & 0x80)) return (v << 7) | b;
            v = (v << 7) | (b & 0x7Fu);
        }
        return (v << 8) | byte();
    }
    double doubleBE() {
        need(8);
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | mData[mPos++];
        return std::bit_cast<double>(bits);
    }
    std::string bytesAsText(uint32_t n) {
        need(n);
        charge(n);
        std::string s(reinterpret_cast<const char*>(mData + mPos), n);
        mPos += n;
        return s;
    }

    std::string string() {
        size_t at = mPos;
        uint32_t h = u29();
        // The lowest bit tells inline text from a table index: header 06 is entry 3, header 07 is
        // a text of three bytes.
        if (!(h & 1)) {
            uint32_t index = h >> 1;
            if (index >= mStrings.size())
                fail("string reference " + std::to_string(index) + " out of range", at);
            charge(mStrings[index].size());
            return mStrings[index];
        }
        std::string s = bytesAsText(h >> 1);
        // The empty string is never entered in the table.
        if (!s.empty()) {
            charge(s.size());
            mStrings.push_back(s);
        }
        return s;
    }

    // The header of a value kept in the object table: either a reference to an earlier one
    // (returned through ref) or the inline header's payload.
    bool objectRef(uint32_t h, size_t at, Value& ref) {
        if (h & 1) return false;
        uint32_t index = h >> 1;
        if (index >= mObjects.size()) fail("object reference " + std::to_string(index) + " out of range", at);
        // An incomplete entry is a container still being read, so a reference to it would make a
        // value that contains itself.
        if (!mObjects[index].complete) fail("cyclic reference to object " + std::to_string(index), at);
        ref = mObjects[index].value;
        return true;
    }
    size_t enter(const Value& v, bool complete) {
        charge(sizeof(Entry));
        mObjects.push_back({v, complete});
        return mObjects.size() - 1;
    }
    void checkDepth(uint32_t depth, size_t at) const {
        if (depth >= mLimits.maxDepth) fail("nesting deeper than " + std::to_string(mLimits.maxDepth), at);
    }

    Value xml(bool document) {
        size_t at = mPos;
        Value ref;
        uint32_t h = u29();
        if (objectRef(h, at, ref)) return ref;
        Value v(makeRef<XmlText>(bytesAsText(h >> 1), document));
        enter(v, true);
        return v;
    }

    Value date() {
        size_t at = mPos;
        Value ref;
        uint32_t h = u29();
        if (objectRef(h, at, ref)) return ref;
        Value v(makeRef<Date>(doubleBE()));
        enter(v, true);
        return v;
    }

    Value byteArray() {
        size_t at = mPos;
        Value ref;
        uint32_t h = u29();
        if (objectRef(h, at, ref)) return ref;
        uint32_t n = h >> 1;
        need(n);
        charge(n);
        Value v(makeRef<ByteArray>(mData + mPos, n));
        mPos += n;
        enter(v, true);
        return v;
    }

    // Reads name and value pairs up to the empty name, which ends the list. Names go through the
    // string table, so a repeated one may arrive as a reference.
    void members(std::vector<std::pair<std::string, Value>>& out, uint32_t depth) {
        for (;;) {
            std::string key = string();
            if (key.empty()) return;
            charge(sizeof(std::pair<std::string, Value>));
            Value v = value(depth + 1);
            out.emplace_back(std::move(key), std::move(v));
        }
    }

    Value array(uint32_t depth) {
        size_t at = mPos - 1;
        Value ref;
        uint32_t h = u29();
        if (objectRef(h, at, ref)) return ref;
        checkDepth(depth, at);
        uint32_t count = h >> 1;
        auto arr = makeRef<Array>();
        // Takes its index now, before any contents, as the writer does; objects inside it then
        // take the following indices.
        size_t slot = enter(Value(arr), false);
        members(arr->named, depth);
        dedupeMembers(arr->named);
        // Every element takes at least one byte, so a count beyond what remains is damage, found
        // before anything is allocated for it.
        need(count);
        charge(size_t(count) * sizeof(Value));
        arr->items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) arr->items.push_back(value(depth + 1));
        mObjects[slot].complete = true;
        return Value(arr);
    }

    Value object(uint32_t depth) {
        size_t at = mPos - 1;
        Value ref;
        uint32_t h = u29();
        if (objectRef(h, at, ref)) return ref;
        checkDepth(depth, at);
        const Traits* traits;
        // Bit 0 marks an inline object, bit 1 inline traits, bit 2 externalizable and bit 3
        // dynamic; with inline traits the sealed count starts at bit 4. Header 0B means inline,
        // inline traits, dynamic and no sealed members; 01 means traits entry 0.
        if (!(h & 2)) {
            uint32_t index = h >> 2;
            if (index >= mTraits.size()) fail("traits reference " + std::to_string(index) + " out of range", at);
            traits = &mTraits[index];
        } else if (h & 4) {
            fail("externalizable objects are not supported", at);
        } else {
            uint32_t sealedCount = h >> 4;
            need(sealedCount);
            Traits t;
            t.dynamic = (h & 8) != 0;
            t.className = string();
            charge(size_t(sealedCount) * sizeof(std::string));
            t.sealed.reserve(sealedCount);
            for (uint32_t i = 0; i < sealedCount; ++i) t.sealed.push_back(string());
            mTraits.push_back(std::move(t));  // a deque: earlier traits stay where they are
            traits = &mTraits.back();
        }
        auto obj = makeRef<ValueObject>();
        obj->typeName = traits->className;
        size_t slot = enter(Value(obj), false);
        // Checked again because the traits may come from the table: a short reference can name
        // many sealed members, each with a value of at least one byte.
        need(traits->sealed.size());
        charge(traits->sealed.size() * sizeof(std::pair<std::string, Value>));
        obj->props.reserve(traits->sealed.size());
        for (const std::string& name : traits->sealed) {
            Value v = value(depth + 1);
            obj->props.emplace_back(name, std::move(v));
        }
        if (traits->dynamic) members(obj->props, depth);
        // Covers sealed and dynamic members together, so a dynamic member replaces the value of a
        // sealed one of the same name.
        dedupeMembers(obj->props);
        mObjects[slot].complete = true;
        return Value(obj);
    }

    const uint8_t* mData;
    size_t mSize;
    size_t mPos;
    const Limits& mLimits;
    size_t mDecoded = 0;
    std::vector<std::string> mStrings;
    std::vector<Entry> mObjects;
    std::deque<Traits> mTraits;
};

// Encodes one value into its own buffer. The tables are keyed by content for strings and class
// names and by address for objects, so the value must stay alive and unchanged until the writer is
// done.
class Writer {
public:
    explicit Writer(const Limits& limits) : mLimits(limits) {}

    std::vector<uint8_t>& bytes() { return mOut; }

    void value(const Value& v, uint32_t depth) {
        switch (v.type()) {
            case Value::Type::Undefined: return put(kUndefined);
            case Value::Type::Null: return put(kNull);
            case Value::Type::Boolean: return put(v.boolean() ? kTrue : kFalse);
            case Value::Type::Int: {
                int32_t i = v.toInt();
                if (i >= kIntMin && i <= kIntMax) {
                    put(kInteger);
                    // Masking keeps the low 29 bits: -1 becomes 0x1FFFFFFF and takes four bytes,
                    // all FF.
                    return u29(static_cast<uint32_t>(i) & kU29Max);
                }
                return number(i);
            }
            case Value::Type::Uint: {
                uint32_t u = v.toUint();
                // The limit is the signed maximum: a larger value would set bit 28 and be read
                // back as negative.
                if (u <= static_cast<uint32_t>(kIntMax)) {
                    put(kInteger);
                    return u29(u);
                }
                return number(u);
            }
            // A Number is written as a double even when it is whole, so its kind survives the
            // round trip; an int outside the 29 bits comes back as a Number.
            case Value::Type::Number: return number(v.toNumber());
            case Value::Type::String:
                put(kString);
                return string(v.string());
            case Value::Type::Array: return array(v.array(), depth);
            case Value::Type::Object: return object(v.object(), depth);
            case Value::Type::ByteArray: {
                const ByteArray& b = v.byteArray();
                put(kByteArray);
                if (reference(&b)) return;
                length(b.length(), "byte array");
                return raw(b.data().data(), b.length());
            }
            case Value::Type::Ref: {
                if (auto* x = v.refAs<XmlText>()) {
                    put(x->document ? kXmlDocument : kXml);
                    if (reference(x)) return;
                    length(x->text.size(), "XML text");
                    return raw(reinterpret_cast<const uint8_t*>(x->text.data()), x->text.size());
                }
                if (auto* d = v.refAs<Date>()) {
                    put(kDate);
                    if (reference(d)) return;
                    u29(1);
                    return doubleBE(d->time);
                }
                throw ArgumentError("AMF3 cannot encode an object of class " + v.ref()->qualifiedClassName());
            }
        }
    }

private:
    void put(uint8_t b) { mOut.push_back(b); }
    void raw(const uint8_t* p, size_t n) { mOut.insert(mOut.end(), p, p + n); }
    // Picks the shortest form: 127 takes one byte and 128 becomes 81 00. In the four-byte form the
    // last byte holds eight bits, so the shifts are 22, 15 and 8 rather than multiples of seven.
    void u29(uint32_t v) {
        if (v < 0x80) {
            put(static_cast<uint8_t>(v));
        } else if (v < 0x4000) {
            put(static_cast<uint8_t>(0x80 | (v >> 7)));
            put(static_cast<uint8_t>(v & 0x7F));
        } else if (v < 0x200000) {
            put(static_cast<uint8_t>(0x80 | (v >> 14)));
            put(static_cast<uint8_t>(0x80 | ((v >> 7) & 0x7F)));
            put(static_cast<uint8_t>(v & 0x7F));
        } else {
            put(static_cast<uint8_t>(0x80 | ((v >> 22) & 0x7F)));
            put(static_cast<uint8_t>(0x80 | ((v >> 15) & 0x7F)));
            put(static_cast<uint8_t>(0x80 | ((v >> 8) & 0x7F)));
            put(static_cast<uint8_t>(v & 0xFF));
        }
    }
    // An inline length (flag bit set).
    void length(size_t n, const char* what) {
        if (n > kLengthMax) throw ArgumentError(std::string("AMF3 cannot encode a ") + what + " this long");
        u29(static_cast<uint32_t>(n << 1) | 1);
    }
    void doubleBE(double d) {
        uint64_t bits = std::bit_cast<uint64_t>(d);
        for (int shift = 56; shift >= 0; shift -= 8) put(static_cast<uint8_t>(bits >> shift));
    }
    void number(double d) {
        put(kDouble);
        doubleBE(d);
    }
    void string(const std::string& s) {
        if (s.empty()) return put(0x01);
        auto it = mStrings.find(s);
        if (it != mStrings.end()) return u29(it->second << 1);
        length(s.size(), "string");
        raw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        // Indices follow the order of first appearance, which is how the reader numbers them; the
        // size is taken before the insertion, so the first text gets 0.
        if (mStrings.size() < kLengthMax) mStrings.emplace(s, static_cast<uint32_t>(mStrings.size()));
    }
    // Writes a reference when the object was written before; otherwise enters it in the table so
    // that the caller writes it inline.
    bool reference(const Object* o) {
        auto it = mObjects.find(o);
        if (it != mObjects.end()) {
            // mOpen holds the containers now being written, so meeting one of them again means a
            // cycle, which the reader would refuse. An object met again after it was closed is
            // simply shared.
            if (mOpen.count(o)) throw ArgumentError("AMF3 cannot encode a value that contains itself");
            u29(it->second << 1);
            return true;
        }
        if (mNextObject > kLengthMax) throw ArgumentError("AMF3 cannot encode this many objects");
        mObjects.emplace(o, mNextObject++);
        return false;
    }
    void enterNested(uint32_t depth) const {
        if (depth >= mLimits.maxDepth)
            throw ArgumentError("AMF3 nesting deeper than " + std::to_string(mLimits.maxDepth));
    }
    void members(const std::vector<std::pair<std::string, Value>>& props, uint32_t depth) {
        for (const auto& [key, v] : props) {
            // The empty name ends the member list, so it cannot be a member's name.
            if (key.empty()) throw ArgumentError("AMF3 cannot encode an empty property name");
            string(key);
            value(v, depth + 1);
        }
        // The empty name that ends the list; it is written even for an array with no named
        // members, since the reader looks for it there.
        put(0x01);
    }
    void array(const Array& a, uint32_t depth) {
        put(kArray);
        if (reference(&a)) return;
        enterNested(depth);
        mOpen.insert(&a);
        length(a.items.size(), "array");
        members(a.named, depth);
        for (const Value& item : a.items) value(item, depth + 1);
        mOpen.erase(&a);
    }
    void object(const ValueObject& o, uint32_t depth) {
        put(kObject);
        if (reference(&o)) return;
        enterNested(depth);
        mOpen.insert(&o);
        // Every object is written as dynamic with no sealed members, so its traits are its class
        // name alone.
        auto it = mTraits.find(o.typeName);
        if (it != mTraits.end()) {
            // Bit 0 marks an inline object and the clear bit 1 a traits reference: index 2 gives
            // 09.
            u29((it->second << 2) | 1);
        } else {
            u29(0x0B);  // inline object, inline traits, dynamic, no sealed members
            string(o.typeName);
            mTraits.emplace(o.typeName, static_cast<uint32_t>(mTraits.size()));
        }
        members(o.props, depth);
        mOpen.erase(&o);
    }

    const Limits& mLimits;
    std::vector<uint8_t> mOut;
    std::unordered_map<std::string, uint32_t> mStrings;
    std::unordered_map<const Object*, uint32_t> mObjects;
    uint32_t mNextObject = 0;
    std::unordered_map<std::string, uint32_t> mTraits;
    std::unordered_set<const Object*> mOpen;
};

}  // namespace

Value read(ByteArray& in, const Limits& limits) {
    // The start is clamped to the size so that the reader can be built for any position; the test
    // below then refuses a position past the end.
    Reader r(in.data(), std::min<size_t>(in.position(), in.data().size()), limits);
    if (in.position() > in.data().size())
        throw EOFError("AMF3: the data ends inside a value at byte " + std::to_string(in.position()), 2030);
    Value v = r.value(0);
    in.setPosition(static_cast<uint32_t>(r.position()));
    return v;
}

void write(ByteArray& out, const Value& v, const Limits& limits) {
    Writer w(limits);
    w.value(v, 0);
    out.writeRaw(w.bytes().data(), w.bytes().size());
}

}  // namespace amf3
}  // namespace platform
