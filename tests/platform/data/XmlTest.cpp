/*
 * Checks the XML reader on one well-formed sheet and on several malformed texts. A parse yields a
 * document whose root element is then queried for names, attributes, children and text. Missing
 * things give empty results, while malformed text throws TypeError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/data/Xml.h"

using platform::Xml;
using platform::XmlElement;

TEST(Xml, ReadsDirectChildrenByNameAndAttributeTexts) {
    auto xml = Xml::parse(
        "<?xml version='1.0' encoding='UTF-8'?>\n<!-- sheet -->\n"
        "<atlas path='a.png'><item name='one' w='1 &amp; 2'/><other/><item name='two'><item name='deep'/></item>"
        "<label><![CDATA[<b>]]></label><title> Hi </title></atlas>");
    XmlElement root = xml->root();
    EXPECT_EQ(root.name(), "atlas");
    EXPECT_EQ(root.attribute("path"), "a.png");
    EXPECT_EQ(root.attribute("missing"), "");
    EXPECT_FALSE(root.hasAttribute("missing"));

    std::vector<std::string> names;
    // Only direct children are visited, so the item named "deep" inside the second one is not
    // collected.
    for (XmlElement item : root.children("item")) names.emplace_back(item.attribute("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(root.children().size(), 5u);
    // With several matches, child returns the first, and its attribute text has &amp; already
    // decoded.
    EXPECT_EQ(root.child("item").attribute("w"), "1 & 2");
    EXPECT_EQ(root.child("label").text(), "<b>");
    EXPECT_EQ(root.child("title").text(), " Hi ");
    // A missing child is an element that tests false yet can still be queried, so lookups may be
    // chained without a check at each step.
    EXPECT_FALSE(root.child("none"));
    EXPECT_EQ(root.child("none").attribute("x"), "");
    EXPECT_TRUE(root.child("none").children().empty());
}

TEST(Xml, RefusesMalformedTextAndExpandsNoDeclaredEntities) {
    // Among these are an unclosed tag, a wrong closing tag, a repeated attribute, text without an
    // element and two roots.
    for (const char* text : {"", "<a>", "<a></b>", "<a x='1' x='2'/>", "just text", "<a/><b/>"}) {
        SCOPED_TRACE(text);
        try {
            Xml::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const platform::TypeError& e) {
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind("XML parser failure: ", 0), 0u) << e.what();
        }
    }
    auto xml = Xml::parse("<!DOCTYPE a [<!ENTITY secret SYSTEM 'file:///etc/passwd'>]><a v='&secret;'/>");
    // The reference stays as literal text: the declared entity is neither replaced nor its file
    // read.
    EXPECT_EQ(xml->root().attribute("v"), "&secret;");
}
