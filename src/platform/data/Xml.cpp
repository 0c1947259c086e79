/*
 * Parses text into a pugixml tree, rejects documents that pugixml tolerates but that are not well
 * formed, and offers read-only lookups on the elements. Xml owns the tree; an XmlElement is just a
 * pointer to a node inside it. The string views returned by the lookups also point into the tree,
 * so neither they nor the elements may be used after their Xml is gone. Lookups on an empty
 * element return empty results, which lets calls to child be chained without checking each step.
 */
#include "platform/data/Xml.h"

#include <pugixml.hpp>

#include "platform/core/Error.h"

namespace platform {

namespace {

pugi::xml_node node(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// Compares characters rather than pointers. The match is exact, including case and any namespace
// prefix.
bool sameName(const pugi::char_t* a, std::string_view b) { return std::string_view(a) == b; }

// pugixml accepts two things a well-formed document may not have: an attribute given twice on one
// element and more than one root element. Returns what is wrong, or null.
const char* wellFormedness(const pugi::xml_document& doc) {
    int roots = 0;
    // Comments and processing instructions may stand beside the root, so only element nodes are
    // counted.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) ++roots;
    }
    if (roots == 0) return "no root element";
    if (roots > 1) return "more than one root element";
    struct Walker : pugi::xml_tree_walker {
        bool duplicate = false;
        bool for_each(pugi::xml_node& n) override {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                // Each attribute is compared with the later ones only, which covers every pair
                // once: for x, y, x the first x meets the second.
                for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
                    if (std::string_view(a.name()) == b.name()) duplicate = true;
                }
            }
            // Returning false stops the traversal at the first element with a duplicate.
            return !duplicate;
        }
    } walker;
    // traverse is not a const member, but the walker changes nothing in the tree.
    const_cast<pugi::xml_document&>(doc).traverse(walker);
    return walker.duplicate ? "duplicate attribute" : nullptr;
}

}  // namespace

// The destructor has to come after this definition, because delete needs the complete type to run
// pugixml's cleanup.
struct Xml::Document {
    pugi::xml_document doc;
};

Xml::Xml() : mDocument(new Document) {}

Xml::~Xml() { delete mDocument; }

Ref<Xml> Xml::parse(std::string_view text) {
    Ref<Xml> xml(new Xml);
    // The default options skip a document type declaration, and pugixml expands no entities but
    // the predefined ones and character references: nothing outside the text is ever read.
    const pugi::xml_parse_result result =
        xml->mDocument->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw TypeError("XML parser failure: " + std::string(result.description()) + " at offset " +
                        std::to_string(result.offset));
    }
    if (const char* problem = wellFormedness(xml->mDocument->doc)) {
        throw TypeError(std::string("XML parser failure: ") + problem);
    }
    pugi::xml_node root = xml->mDocument->doc.document_element();
    xml->mRoot = XmlElement(root.internal_object());
    return xml;
}

// Parses the array's whole content, whatever its position, and does not move it.
Ref<Xml> Xml::parse(const ByteArray& bytes) {
    const std::vector<uint8_t>& data = bytes.data();
    return parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string_view XmlElement::name() const noexcept { return mNode ? node(mNode).name() : std::string_view(); }

// An absent attribute and one with an empty value both give an empty view; hasAttribute tells them
// apart.
std::string_view XmlElement::attribute(std::string_view name) const noexcept {
    if (!mNode) return {};
    for (pugi::xml_attribute a = node(mNode).first_attribute(); a; a = a.next_attribute()) {
        if (sameName(a.name(), name)) return a.value();
    }
    return {};
}

bool XmlElement::hasAttribute(std::string_view name) const noexcept {
    if (!mNode) return false;
    for (pugi::xml_attribute a = node(mNode).first_attribute(); a; a = a.next_attribute()) {
        if (sameName(a.name(), name)) return true;
    }
    return false;
}

// Looks at direct children only and returns the first match in document order, or an empty
// element.
XmlElement XmlElement::child(std::string_view name) const noexcept {
    if (!mNode) return {};
    for (pugi::xml_node c = node(mNode).first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && sameName(c.name(), name)) return XmlElement(c.internal_object());
    }
    return {};
}

std::vector<XmlElement> XmlElement::children(std::string_view name) const {
    std::vector<XmlElement> out;
    if (!mNode) return out;
    for (pugi::xml_node c = node(mNode).first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && sameName(c.name(), name)) out.push_back(XmlElement(c.internal_object()));
    }
    return out;
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> out;
    if (!mNode) return out;
    for (pugi::xml_node c = node(mNode).first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) out.push_back(XmlElement(c.internal_object()));
    }
    return out;
}

// Returns the first text or CDATA child only, not the joined text: <a>one<b/>two</a> gives "one".
// Text inside child elements is not searched, and the default parse options drop whitespace-only
// text, so indentation before a CDATA section does not hide it.
std::string_view XmlElement::text() const noexcept {
    if (!mNode) return {};
    for (pugi::xml_node c = node(mNode).first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) return c.value();
    }
    return {};
}

}  // namespace platform
