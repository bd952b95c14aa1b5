#pragma once
// The few things the book converters ask of an XML or HTML document, through libxml2: parse without the
// network and without expanding entities, walk the elements without recursion (a hostile document may
// nest deeper than any stack), read attributes and text as UTF-8.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace wdx {

using TXmlNode = _xmlNode;

struct TXmlDocFree {
    void operator()(_xmlDoc* d) const;
};
using TXmlDoc = std::unique_ptr<_xmlDoc, TXmlDocFree>;

// An XML document, or null when it is not well-formed enough to read.
TXmlDoc ParseXml(const std::string& data);
// An HTML (or careless XHTML) document in the given character set (an iconv name; empty: UTF-8 unless it
// declares otherwise), read with the browser-like recovery of libxml2's HTML parser.
TXmlDoc ParseHtml(const std::string& data, const std::string& charset);

TXmlNode* RootOf(const TXmlDoc& doc);
// The element's name without a namespace prefix, lower-cased.
std::string NameOf(const TXmlNode* node);
// The attribute's value (name without prefix, any letter case), or empty.
std::string AttrOf(const TXmlNode* node, const char* name);
// All text below the node, its spaces run together.
std::string TextOf(const TXmlNode* node);
// The element children of a node.
std::vector<TXmlNode*> ChildElements(const TXmlNode* node);
// The nearest ancestor element of that name (lower-case), or null.
const TXmlNode* AncestorNamed(const TXmlNode* node, const char* name);
// The text a list item leads with: its first link's text when it starts with a link, else its text
// before any nested list.
std::string LeadText(const TXmlNode* item);
// Every element below root (root included) in document order, with the number of its ancestors below
// root that match `counted` (e.g. the lists around a list item).
void ForEachElement(TXmlNode* root, const std::function<bool(const TXmlNode*)>& counted,
                    const std::function<void(TXmlNode*, size_t)>& visit);

// The objects of an HTML help sitemap (<object type="text/sitemap"> with <param name=… value=…>) in
// document order, with their list depth (0 in the outermost <ul>) and their parameters (names
// lower-cased, values as UTF-8).
void ForEachSitemapObject(
    const std::string& data, const std::string& charset,
    const std::function<void(size_t, const std::vector<std::pair<std::string, std::string>>&)>& fn);

} // namespace wdx
