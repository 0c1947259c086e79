/*
 * Checks the AMF3 encoder and decoder byte by byte, then with shared, damaged, oversized and
 * unwritable values. The helpers build values, encode them through a new ByteArray, decode them
 * back and compare the results structurally. Fixed byte tables matter here because a round trip
 * alone would not notice a mistake made the same way in both directions.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "platform/data/Amf3.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

using namespace platform;
using Bytes = std::vector<uint8_t>;

namespace {

// Structural equality that also demands the same kinds (int stays int, undefined is not null).
bool same(const Value& a, const Value& b) {
    // The type test comes first, so the accessors below are called on b only when it has the
    // matching kind. The recursion has no cycle check, so a value that contains itself must not be
    // passed in.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Number: {
            double x = a.toNumber(), y = b.toNumber();
            // Comparing bits keeps 0 and -0 apart, which == would not. NaNs match each other
            // whatever their bits.
            return (std::isnan(x) && std::isnan(y)) || std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
        }
        case Value::Type::Array: {
            const Array &x = a.array(), &y = b.array();
            if (x.items.size() != y.items.size() || x.named.size() != y.named.size()) return false;
            for (size_t i = 0; i < x.items.size(); ++i)
                if (!same(x.items[i], y.items[i])) return false;
            // Named members are compared by position, so a change of order counts as a difference.
            for (size_t i = 0; i < x.named.size(); ++i)
                if (x.named[i].first != y.named[i].first || !same(x.named[i].second, y.named[i].second)) return false;
            return true;
        }
        case Value::Type::Object: {
            const ValueObject &x = a.object(), &y = b.object();
            if (x.typeName != y.typeName || x.props.size() != y.props.size()) return false;
            for (size_t i = 0; i < x.props.size(); ++i)
                if (x.props[i].first != y.props[i].first || !same(x.props[i].second, y.props[i].second)) return false;
            return true;
        }
        // Contents are compared, not identity, since a decoded byte array is a different object.
        case Value::Type::ByteArray: return a.byteArray().data() == b.byteArray().data();
        case Value::Type::Ref: {
            if (auto* x = a.refAs<XmlText>()) {
                // A ref of another class yields null here, which makes the result false.
                auto* y = b.refAs<XmlText>();
                return y && x->text == y->text && x->document == y->document;
            }
            if (auto* x = a.refAs<Date>()) {
                auto* y = b.refAs<Date>();
                return y && x->time == y->time;
            }
            // Other classes have no structural comparison, so only the very same object matches.
            return a.ref() == b.ref();
        }
        // Handles the kinds without a case above, such as undefined, null, booleans, ints and
        // strings.
        default: return a.strictEquals(b);
    }
}

Bytes encode(const Value& v) {
    ByteArray b;
    b.writeObject(v);
    return b.data();
}

Value decode(const Bytes& bytes) {
    // The braces are needed: with parentheses this line would declare a function. The copy leaves
    // the caller's bytes untouched.
    ByteArray b{Bytes(bytes)};
    Value v = b.readObject();
    // The decoder must stop exactly at the end; leftover bytes would mean it misread a length.
    EXPECT_EQ(b.position(), bytes.size());
    return v;
}

// Builds an object with its members in the order given. An empty typeName stands for an anonymous
// object.
Value obj(std::initializer_list<std::pair<std::string, Value>> props, std::string typeName = "") {
    auto o = makeRef<ValueObject>(props);
    o->typeName = std::move(typeName);
    return Value(o);
}

// Builds an array that has both indexed items and one named member.
Value arrayWithNamed(std::initializer_list<Value> items, std::string key, Value named) {
    auto a = makeRef<Array>(items);
    a->setNamed(std::move(key), std::move(named));
    return Value(a);
}

}  // namespace

// Each value encodes to exactly these bytes and decodes back to an equal value of the same kind.
TEST(Amf3, EncodesAndDecodesEveryMarkerByteExactly) {
    // These two are created once so that the reference cases can hold the same object twice; equal
    // copies would be written out in full each time.
    Value shared = obj({});
    Value bytes(makeRef<ByteArray>(Bytes{1, 2, 3}));
    // Integers use up to four bytes, seven bits in each of the first three and eight in the
    // fourth: 128 is 0x81 0x00, and -1 is 29 one bits. Lengths carry a low bit of 1 for inline
    // data, so "abc" has the header 3 * 2 + 1 = 7. A low bit of 0 marks a reference, so object 1
    // is written as 0x02. In traits, 0x0B means inline, dynamic and no sealed members.
    struct Case {
        const char* what;
        Value value;
        Bytes bytes;
    } cases[] = {
        {"undefined", Value(), {0x00}},
        {"null", Value(nullptr), {0x01}},
        {"false", Value(false), {0x02}},
        {"true", Value(true), {0x03}},
        {"int 0", Value(0), {0x04, 0x00}},
        {"int 127", Value(127), {0x04, 0x7F}},
        {"int 128", Value(128), {0x04, 0x81, 0x00}},
        {"int 0x3FFF", Value(0x3FFF), {0x04, 0xFF, 0x7F}},
        {"int 0x4000", Value(0x4000), {0x04, 0x81, 0x80, 0x00}},
        {"int 0x1FFFFF", Value(0x1FFFFF), {0x04, 0xFF, 0xFF, 0x7F}},
        {"int 0x200000", Value(0x200000), {0x04, 0x80, 0xC0, 0x80, 0x00}},
        {"int 2^28-1", Value(0x0FFFFFFF), {0x04, 0xBF, 0xFF, 0xFF, 0xFF}},
        {"int -1", Value(-1), {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"int -2^28", Value(-(1 << 28)), {0x04, 0xC0, 0x80, 0x80, 0x00}},
        {"number 1.5", Value(1.5), {0x05, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"number 5 stays a double", Value(5.0), {0x05, 0x40, 0x14, 0, 0, 0, 0, 0, 0}},
        {"number -0", Value(-0.0), {0x05, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {"empty string", Value(""), {0x06, 0x01}},
        {"string", Value("abc"), {0x06, 0x07, 'a', 'b', 'c'}},
        {"utf-8 string", Value("é"), {0x06, 0x05, 0xC3, 0xA9}},
        {"xml", Value(makeRef<XmlText>("<a/>")), {0x0B, 0x09, '<', 'a', '/', '>'}},
        {"xml document", Value(makeRef<XmlText>("<a/>", true)), {0x07, 0x09, '<', 'a', '/', '>'}},
        {"date", Value(makeRef<Date>(1.5)), {0x08, 0x01, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"byte array", bytes, {0x0C, 0x07, 1, 2, 3}},
        {"dense array", Value::newArray({1, "a"}), {0x09, 0x05, 0x01, 0x04, 0x01, 0x06, 0x03, 'a'}},
        {"associative part", arrayWithNamed({1}, "x", true), {0x09, 0x03, 0x03, 'x', 0x03, 0x01, 0x04, 0x01}},
        {"anonymous object", obj({{"a", 1}}), {0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x01}},
        {"typed object", obj({{"x", nullptr}}, "T"), {0x0A, 0x0B, 0x03, 'T', 0x03, 'x', 0x01, 0x01}},
        // References: the second "ab" is string 0; the empty string never enters the table.
        {"string reference", Value::newArray({"ab", "", "ab"}),
         {0x09, 0x07, 0x01, 0x06, 0x05, 'a', 'b', 0x06, 0x01, 0x06, 0x00}},
        // The second object reuses traits 0 and the member name "a" (string 0).
        {"traits reference", Value::newArray({obj({{"a", 1}}), obj({{"a", 2}})}),
         {0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x01, 0x0A, 0x01, 0x00, 0x04, 0x02, 0x01}},
        // The array itself is object 0, the shared object 1.
        {"object reference", Value::newArray({shared, shared}), {0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x01, 0x0A, 0x02}},
        {"byte array reference", Value::newArray({bytes, bytes}), {0x09, 0x05, 0x01, 0x0C, 0x07, 1, 2, 3, 0x0C, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encode(c.value), c.bytes);
        EXPECT_TRUE(same(decode(c.bytes), c.value));
    }
}

TEST(Amf3, NumbersOutsideTheIntegerRangeBecomeDoubles) {
    // 2^28 is the first value above the 29-bit signed range, and the next line takes the first one
    // below it. The C++ type does not decide the format: an unsigned value in range is still
    // written as an integer.
    EXPECT_EQ(encode(Value(1 << 28)), (Bytes{0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(encode(Value(-(1 << 28) - 1)), (Bytes{0x05, 0xC1, 0xB0, 0, 0, 0x01, 0, 0, 0}));
    EXPECT_EQ(encode(Value(uint32_t(0x0FFFFFFF))), (Bytes{0x04, 0xBF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(encode(Value(uint32_t(0x10000000))), (Bytes{0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}));
}

TEST(Amf3, DecodesWhatOnlyOtherEncodersWrite) {
    // A typed object with two sealed members and no dynamic part.
    Value sealed = decode({0x0A, 0x23, 0x03, 'P', 0x03, 'x', 0x03, 'y', 0x04, 0x01, 0x04, 0x02});
    // The traits header 0x23 holds the sealed count in its upper bits: 0x23 >> 4 = 2. Both names
    // come first, then both values, with no end mark. The comparison does not look at whether
    // members were sealed.
    EXPECT_TRUE(same(sealed, obj({{"x", 1}, {"y", 2}}, "P")));
    // References to XML and dates, and a repeated member name whose later value wins in place.
    Value refs = decode({0x09, 0x07, 0x01, 0x0B, 0x03, 'a', 0x08, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0x02});
    // The outer array is object 0, the XML 1 and the date 2, so the final 0x02 refers to the XML.
    EXPECT_EQ(refs[0].ref(), refs[2].ref());
    Value dup = decode({0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x03, 'b', 0x01, 0x00, 0x04, 0x03, 0x01});
    // The third name is 0x00, a reference to string 0, which is "a". Its value 3 replaces the 1
    // while "a" stays ahead of "b".
    EXPECT_TRUE(same(dup, obj({{"a", 3}, {"b", nullptr}})));
}

TEST(Amf3, RoundTripKeepsKindsAndSharing) {
    // The same array goes under two names and the same object into two slots, so sharing is tested
    // at two levels.
    Value inner = Value::newArray({1, 2.5, uint32_t(7), "x"});
    Value o = obj({{"list", inner}, {"again", inner}, {"u", Value()}, {"n", nullptr}, {"nan", NaN}});
    Value root = Value::newArray({o, o, obj({{"list", Value::newArray()}}, "Typed"), Value(makeRef<Date>(-1e12))});
    Value back = decode(encode(root));
    // Stops the test here on failure, since the lines below index into the result.
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back[0].ref(), back[1].ref());
    EXPECT_EQ(back[0].get("list").ref(), back[0].get("again").ref());
    EXPECT_TRUE(back[0].get("list")[0].isInt());
    EXPECT_TRUE(back[0].get("list")[2].isInt());  // a small uint comes back as an int
    EXPECT_TRUE(back[0].get("u").isUndefined());
    EXPECT_TRUE(back[0].get("n").isNull());
    EXPECT_EQ(back[2].object().typeName, "Typed");
    // Encoding the result again must give the same bytes, which covers the parts not checked one
    // by one above.
    EXPECT_EQ(encode(back), encode(root));
}

TEST(Amf3, DamagedInputThrowsAndKeepsThePosition) {
    Bytes deep;
    // Each step opens an array with one item (0x03) and no named part (0x01). The null pushed
    // afterwards closes the innermost one, so the data is well formed and only its depth of 300 is
    // at fault.
    for (int i = 0; i < 300; ++i) deep.insert(deep.end(), {0x09, 0x03, 0x01});
    deep.push_back(0x01);
    // The flag separates data that ends too early from data that is wrong. The huge counts are far
    // beyond the input: FF FF FF FF is 2^29 - 1, which asks for 268435455 bytes or items. The
    // self-containing array refers to object 0 while that object is still being read.
    struct Case {
        const char* what;
        Bytes bytes;
        bool endOfData;
    } cases[] = {
        {"nothing", {}, true},
        {"integer cut short", {0x04, 0x81}, true},
        {"double cut short", {0x05, 0x3F, 0xF8}, true},
        {"string longer than the data", {0x06, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, true},
        {"array count beyond the data", {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, true},
        {"member list without its end", {0x0A, 0x0B, 0x01, 0x03, 'a', 0x01}, true},
        {"sealed count beyond the data", {0x0A, 0xFF, 0xFF, 0xFF, 0xF3, 0x01}, true},
        {"unknown marker", {0x12}, false},
        {"vector", {0x0D, 0x01, 0x00}, false},
        {"dictionary", {0x11, 0x01, 0x00}, false},
        {"string reference out of range", {0x06, 0x02}, false},
        {"object reference out of range", {0x09, 0x02}, false},
        {"traits reference out of range", {0x0A, 0x05}, false},
        {"externalizable object", {0x0A, 0x07, 0x03, 'E'}, false},
        {"array containing itself", {0x09, 0x03, 0x01, 0x09, 0x00}, false},
        {"nesting too deep", deep, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteArray b{Bytes(c.bytes)};
        try {
            b.readObject();
            ADD_FAILURE() << "no error";
        } catch (const EOFError&) {
            EXPECT_TRUE(c.endOfData);
        } catch (const IOError& e) {
            EXPECT_FALSE(c.endOfData) << e.message();
            EXPECT_NE(e.message().find("AMF3: "), std::string::npos);
        }
        // A failed read puts the position back, however many bytes it had consumed.
        EXPECT_EQ(b.position(), 0u);
    }
}

TEST(Amf3, DecodedSizeIsBounded) {
    // A 1000-byte string followed by 2000 two-byte references to it.
    Bytes bytes{0x09, 0x9F, 0x23, 0x01, 0x06, 0x8F, 0x51};
    // The array header 0x9F 0x23 is 31 * 128 + 35 = 4003, giving 2001 items; 0x8F 0x51 is 2001,
    // giving a string of 1000 bytes.
    bytes.resize(bytes.size() + 1000, 'x');
    for (int i = 0; i < 2000; ++i) bytes.insert(bytes.end(), {0x06, 0x00});
    ByteArray b{Bytes(bytes)};
    // About 5000 input bytes stand for 2001 * 1000 bytes of text. The default limits accept that,
    // while the 1048576 byte limit below does not, so repeated references must count towards the
    // decoded size.
    EXPECT_EQ(amf3::read(b).array().length(), 2001u);
    // The first read moved the position to the end, so the second one has to rewind.
    b.setPosition(0);
    EXPECT_THROW(amf3::read(b, {.maxDepth = 256, .maxDecodedBytes = 1 << 20}), IOError);
}

TEST(Amf3, WritingRefusesWhatCannotBeReadBack) {
    auto loop = makeRef<Array>();
    // The array now holds a counted reference to itself.
    loop->push(Value(loop));
    // An empty name is what ends a member list, so a member with that name could not be told from
    // the end.
    struct Case {
        const char* what;
        Value value;
    } cases[] = {
        {"foreign object", Value(makeRef<Object>())},
        {"empty member name", obj({{"", 1}})},
        {"cycle", Value(loop)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteArray b;
        // The byte written beforehand shows that a refused write removes its own partial output
        // and nothing else.
        b.writeByte(7);
        EXPECT_THROW(b.writeObject(c.value), ArgumentError);
        EXPECT_EQ(b.length(), 1u);
    }
    loop->items.clear();  // break the cycle so the test does not leak it
    Value deep = Value::newArray();
    // Ten wrappings around an empty array make eleven levels, beyond the limit of 5.
    for (int i = 0; i < 10; ++i) deep = Value::newArray({deep});
    ByteArray b;
    EXPECT_THROW(amf3::write(b, deep, {.maxDepth = 5}), ArgumentError);
}
