/*
 * Checks how a Callback is invoked through execute and when two of them count as equal. Each test
 * wraps a lambda or a bound member function, runs it with more, fewer or differently typed
 * arguments than it declares, and reads the effect from captured locals or from the hit counter of
 * a small Object subclass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Callback.h"

using namespace platform;

namespace {
struct Thing : Object {
    int hits = 0;
    void onHit() { ++hits; }
    void onOther() {}
};
struct Other : Object {};
}  // namespace

TEST(Callback, ExecutePadsWithNullAndDropsExtras) {
    std::vector<std::string> seen;
    Callback two([&](const Value& a, const Value& b) { seen.push_back(a.toString() + "|" + b.toString()); });
    execute(two, 1, 2, 3);
    execute(two, "x");
    execute(two);
    EXPECT_EQ(seen, (std::vector<std::string>{"1|2", "x|null", "null|null"}));

    int zeroCalls = 0;
    execute(Callback([&] { ++zeroCalls; }), 1, 2);
    EXPECT_EQ(zeroCalls, 1);
    execute(Callback(), 1);  // a null callback does nothing

    // Arguments may also arrive as a span of Values. Each is converted to the declared parameter
    // type, so 5 and 2.5 give 7.5.
    std::vector<Value> args = {Value(5), Value(2.5)};
    double total = 0;
    execute(Callback([&](int a, double b) { total = a + b; }), std::span<const Value>(args));
    EXPECT_EQ(total, 7.5);
}

TEST(Callback, ObjectParametersAreCheckedByClass) {
    auto thing = makeRef<Thing>();
    Thing* got = nullptr;
    Callback cb([&](Thing* t) { got = t; });
    execute(cb, thing);
    EXPECT_EQ(got, thing.get());
    // The previous call left a non-null pointer in got, so finding null here proves that the
    // callback ran and received null.
    execute(cb, nullptr);
    EXPECT_EQ(got, nullptr);
    EXPECT_THROW(execute(cb, makeRef<Other>()), TypeError);
    Callback byRef([](Thing& t) { ++t.hits; });
    // A reference parameter cannot stand for null, so the missing argument throws instead of being
    // padded.
    EXPECT_THROW(execute(byRef), NullReferenceError);
    execute(byRef, thing);
    EXPECT_EQ(thing->hits, 1);
}

TEST(Callback, IdentityOfBindingsAndHandles) {
    Thing a, b;
    EXPECT_EQ(Callback(&a, &Thing::onHit), Callback(&a, &Thing::onHit));
    EXPECT_FALSE(Callback(&a, &Thing::onHit) == Callback(&b, &Thing::onHit));
    EXPECT_FALSE(Callback(&a, &Thing::onHit) == Callback(&a, &Thing::onOther));

    auto lambda = [] {};
    Callback h1(lambda), h2(lambda);
    Callback copy = h1;
    EXPECT_EQ(h1, copy);
    EXPECT_FALSE(h1 == h2);  // two handles of the same lambda are two listeners

    Callback(&a, &Thing::onHit)();
    EXPECT_EQ(a.hits, 1);
}

TEST(Callback, WithSelfReceivesItsOwnHandle) {
    Callback seen;
    Callback cb = Callback::withSelf([&](int, const Callback& self) { seen = self; });
    // The self parameter is not counted: the lambda takes two parameters, but callers supply one.
    EXPECT_EQ(cb.arity(), 1);
    execute(cb, 4);
    EXPECT_EQ(seen, cb);
}
