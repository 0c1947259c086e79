#pragma once
// Reading XML documents: elements, their direct children by name, and attribute texts.
//
// The framework and the skeleton library read small descriptions (atlases, fonts, skeleton data)
// this way. Parsing never fetches anything and never expands entities other than the five
// predefined ones and character references; a document type declaration is skipped.
//
//   Ref<Xml> doc = Xml::parse(text);               // TypeError when the text is not well formed
//   for (XmlElement e : doc->root().children("SubTexture")) use(e.attribute("name"));
//
// An XmlElement is a light handle into its document: it stays valid while the Xml lives.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ByteArray.h"
#include "platform/core/Object.h"

namespace pugi {
struct xml_node_struct;
}

namespace platform {

class XmlElement {
public:
    // The null element: no name, no attributes, no children.
    XmlElement() noexcept = default;

    explicit operator bool() const noexcept { return mNode != nullptr; }
    std::string_view name() const noexcept;

    // The attribute's text; the empty text when the element has no such attribute.
    std::string_view attribute(std::string_view name) const noexcept;
    bool hasAttribute(std::string_view name) const noexcept;

    // The first direct child element with that name, or the null element.
    XmlElement child(std::string_view name) const noexcept;
    // The direct child elements with that name, in document order.
    std::vector<XmlElement> children(std::string_view name) const;
    // Every direct child element, in document order.
    std::vector<XmlElement> children() const;

    // The text directly inside the element (its first text or CDATA part), or the empty text.
    std::string_view text() const noexcept;

    bool operator==(const XmlElement& o) const noexcept { return mNode == o.mNode; }

private:
    friend class Xml;
    explicit XmlElement(pugi::xml_node_struct* node) noexcept : mNode(node) {}
    pugi::xml_node_struct* mNode = nullptr;
};

class Xml : public Object {
public:
    // TypeError "XML parser failure: <reason>" when the text is not a well-formed document with
    // exactly one root element.
    static Ref<Xml> parse(std::string_view text);
    static Ref<Xml> parse(const ByteArray& bytes);

    ~Xml() override;
    std::string qualifiedClassName() const override { return "XML"; }

    // The document's root element.
    XmlElement root() const noexcept { return mRoot; }

private:
    Xml();
    struct Document;
    Document* mDocument;
    XmlElement mRoot;
};

}  // namespace platform
