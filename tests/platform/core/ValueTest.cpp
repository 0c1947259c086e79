/*
 * Checks the dynamically typed Value: its distinct kinds, its coercions, its two equalities and
 * its sharing of arrays and objects. Results are read back through the typed accessors, which
 * throw TypeError when the kind does not match.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/data/ByteArray.h"
#include "platform/core/Numbers.h"
#include "platform/core/Value.h"

using namespace platform;

TEST(Value, UndefinedAndNullAreDistinct) {
    Value u, n(nullptr);
    EXPECT_TRUE(u.isUndefined());
    EXPECT_TRUE(n.isNull());
    EXPECT_FALSE(u.strictEquals(n));
    EXPECT_TRUE(u.looseEquals(n));
    EXPECT_EQ(u.toString(), "undefined");
    EXPECT_EQ(n.toString(), "null");
    EXPECT_TRUE(std::isnan(u.toNumber()));
    EXPECT_EQ(n.toNumber(), 0);
    // A typed null pointer or an empty Ref becomes the null value, not undefined and not an empty
    // string or array.
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(Value(Ref<Array>()).isNull());
}

TEST(Value, ArraysAndObjectsAreSharedByReference) {
    Value a = Value::newArray({1, "two"});
    Value b = a;
    b.array().push(3.5);
    EXPECT_EQ(a.array().length(), 3u);
    EXPECT_TRUE(a.strictEquals(b));
    // Strict equality of arrays is identity: the same contents in another array are not equal.
    EXPECT_FALSE(a.strictEquals(Value::newArray({1, "two", 3.5})));

    Value o = Value::newObject({{"gold", 10}});
    Value alias = o;
    alias.object().set("gold", 20);
    EXPECT_EQ(o.get("gold").toInt(), 20);
    EXPECT_TRUE(o.get("missing").isUndefined());
    EXPECT_TRUE(a[10].isUndefined());

    Array& arr = a.array();
    // Writing past the end grows the array from 3 to 6 elements. Indexes 3 and 4 become undefined,
    // which the joined text shows as empty places between commas.
    arr.set(5, true);
    EXPECT_EQ(arr.length(), 6u);
    EXPECT_TRUE(arr.at(4).isUndefined());
    EXPECT_EQ(a.toString(), "1,two,3.5,,,true");
}

TEST(Value, KindsAndCoercions) {
    EXPECT_TRUE(Value(3).strictEquals(Value(3.0)));
    EXPECT_TRUE(Value(3u).strictEquals(Value(3)));
    EXPECT_FALSE(Value(NaN).strictEquals(Value(NaN)));
    EXPECT_FALSE(Value("3").strictEquals(Value(3)));
    EXPECT_TRUE(Value("3").looseEquals(Value(3)));
    EXPECT_TRUE(Value(true).looseEquals(Value(1)));
    // -1 wraps modulo 2^32 to 4294967295.
    EXPECT_EQ(Value(-1).toUint(), 4294967295u);
    EXPECT_EQ(Value(3.7).toInt(), 3);
    EXPECT_EQ(Value("12").toInt(), 12);
    EXPECT_EQ(Value(0.5).toString(), "0.5");
    EXPECT_FALSE(Value("").toBoolean());
    // Truth of a string depends on its length, not on the number it spells.
    EXPECT_TRUE(Value("0").toBoolean());
    EXPECT_FALSE(Value(NaN).toBoolean());
    EXPECT_EQ(Value(int64_t(5)).type(), Value::Type::Number);
    EXPECT_THROW(Value(1).string(), TypeError);
    EXPECT_THROW(Value("x").array(), TypeError);

    // The static type is only Ref<Object>, so the constructor has to look at the object itself.
    Ref<Object> ba = makeRef<ByteArray>();
    EXPECT_TRUE(Value(ba).isByteArray());  // classified by its dynamic class
}
