#pragma once
// AMF3, the runtime's object encoding (Action Message Format 3). ByteArray::readObject and
// writeObject use it; so do the store files and the skeleton packages.
//
// Kinds of the format that Value has no kind of its own for arrive as the small Objects below.
// Vectors, dictionaries and externalizable objects are not supported: reading one is an error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace platform {

class ByteArray;

// An XML value carried as its text; parsing it is the XML layer's business. `document` marks the
// older XMLDocument kind, which is not an XML element to whoever tests for one.
class XmlText : public Object {
public:
    explicit XmlText(std::string text = "", bool document = false) : text(std::move(text)), document(document) {}
    std::string qualifiedClassName() const override { return document ? "native.xml::XMLDocument" : "XML"; }

    std::string text;
    bool document;
};

// A point in time as milliseconds since 1970-01-01 00:00 UTC (the runtime's Date.time).
class Date : public Object {
public:
    explicit Date(double time = 0) : time(time) {}
    std::string qualifiedClassName() const override { return "Date"; }

    double time;
};

namespace amf3 {

struct Limits {
    // Arrays and objects nested deeper than this are refused (reading and writing alike).
    uint32_t maxDepth = 256;
    // What decoding may materialise: text and byte-array bytes (a string reference copies its
    // text), plus one Value slot per element and property. Bounds the memory that a small input
    // full of references could otherwise claim.
    size_t maxDecodedBytes = size_t(256) << 20;
};

// Decodes one value at the array's position, which then stands after it; bytes after the value
// are left alone. Damaged input throws IOError (EOFError when the data ends inside a value) naming
// the cause and the byte, and leaves the position where it was. A reference back to an array or
// object that is still being read (a cycle) is refused: Values own their contents.
Value read(ByteArray& in, const Limits& limits = {});

// Writes one value at the array's position, with string, object and traits references. Numbers
// keep their kind: int and small uint values become integers, Number values doubles. Throws
// ArgumentError, writing nothing, for what cannot be read back: an Object of a class without an
// encoding, an empty property name, a cycle, nesting deeper than the limit, or a length beyond
// the format's 2^28 - 1.
void write(ByteArray& out, const Value& v, const Limits& limits = {});

}  // namespace amf3
}  // namespace platform
