/*
 * Thin wrappers over libxml2 for reading book markup. ParseXml and ParseHtml return an owned
 * document with error output silenced and network access off. The other helpers read lowercased
 * names, attributes, collapsed text and child elements from the nodes. ForEachElement walks the
 * elements depth first, passing each the count of its chosen ancestors. ForEachSitemapObject uses
 * that walk to report each sitemap object of an HTML contents file with its list depth.
 */
#include "library/MarkupTree.h"

#include "common/AnsiCodec.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace wdx {

namespace {

const char* Chars(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

// libxml2 reports every fault of a hostile document on standard error unless told to keep quiet.
void Quiet(void*, const char*, ...) {}

} // namespace

void TXmlDocFree::operator()(_xmlDoc* d) const {
    xmlFreeDoc(d);
}

TXmlDoc ParseXml(const std::string& data) {
    // The handler is installed again on every parse; it is libxml2's global handler, not one tied
    // to this document.
    xmlSetGenericErrorFunc(nullptr, Quiet);
    // Data past INT32_MAX bytes is not handed to the parser, because its length is an int. A
    // document that fails to parse yields an empty TXmlDoc, which RootOf turns into null.
    return TXmlDoc(xmlReadMemory(data.data(), static_cast<int>(std::min<size_t>(data.size(), INT32_MAX)),
                                 nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

TXmlDoc ParseHtml(const std::string& data, const std::string& charset) {
    xmlSetGenericErrorFunc(nullptr, Quiet);
    return TXmlDoc(
        htmlReadMemory(data.data(), static_cast<int>(std::min<size_t>(data.size(), INT32_MAX)), nullptr,
                       charset.empty() ? nullptr : charset.c_str(),
                       HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

TXmlNode* RootOf(const TXmlDoc& doc) {
    return doc ? xmlDocGetRootElement(doc.get()) : nullptr;
}

std::string NameOf(const TXmlNode* node) {
    // Names are lowercased, so callers compare them against lowercase literals whatever the
    // document's case.
    return node && node->name ? AnsiLowerCase(Chars(node->name)) : std::string();
}

std::string AttrOf(const TXmlNode* node, const char* name) {
    if (!node || node->type != XML_ELEMENT_NODE) return {};
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        // The wanted name is compared with the lowercased attribute name, so callers must pass it
        // in lowercase. The first match wins, and entity references in its value are resolved.
        if (!a->name || AnsiLowerCase(Chars(a->name)) != name) continue;
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string s = value ? Chars(value) : "";
        xmlFree(value);
        return s;
    }
    return {};
}

std::string TextOf(const TXmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    const std::string raw = content ? Chars(content) : "";
    xmlFree(content);
    std::string out;
    bool space = false;
    for (char c : raw) {
        // Each run of whitespace becomes one space, but only when text comes before it and more
        // text follows. Example: "  a \n\t b  " becomes "a b".
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::vector<TXmlNode*> ChildElements(const TXmlNode* node) {
    std::vector<TXmlNode*> out;
    for (TXmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

const TXmlNode* AncestorNamed(const TXmlNode* node, const char* name) {
    for (const TXmlNode* up = node ? node->parent : nullptr; up; up = up->parent)
        if (up->type == XML_ELEMENT_NODE && NameOf(up) == name) return up;
    return nullptr;
}

std::string LeadText(const TXmlNode* item) {
    std::string text;
    for (const TXmlNode* c = item ? item->children : nullptr; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
            text += TextOf(c);
            continue;
        }
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string name = NameOf(c);
        // Text stops at a nested list, so an entry's title leaves out the titles of its children.
        if (name == "ul" || name == "ol" || name == "dl") break;
        if (name == "a") {
            // A link with only whitespace before it supplies the whole title; a link that comes
            // after some text ends the title instead.
            if (text.find_first_not_of(" \t\r\n") == std::string::npos) return TextOf(c);
            break;
        }
        text += TextOf(c);
    }
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    // Trailing commas are trimmed along with the whitespace.
    text.erase(text.find_last_not_of(" \t\r\n,") + 1);
    return text;
}

void ForEachElement(TXmlNode* root, const std::function<bool(const TXmlNode*)>& counted,
                    const std::function<void(TXmlNode*, size_t)>& visit) {
    if (!root) return;
    // Depth-first in document order; each stack entry is a node still to visit and its count.
    std::vector<std::pair<TXmlNode*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        visit(node, depth);
        // Children get this node's count, plus one if this node is counted. A node's count is
        // therefore its number of counted ancestors, not including itself.
        const size_t inner = depth + (counted(node) ? 1 : 0);
        const std::vector<TXmlNode*> children = ChildElements(node);
        // Pushed in reverse, so the first child is popped and visited first, which keeps document
        // order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, inner});
    }
}

void ForEachSitemapObject(
    const std::string& data, const std::string& charset,
    const std::function<void(size_t, const std::vector<std::pair<std::string, std::string>>&)>& fn) {
    const TXmlDoc doc = ParseHtml(data, charset);
    ForEachElement(
        RootOf(doc), [](const TXmlNode* n) { return NameOf(n) == "ul"; },
        [&](TXmlNode* node, size_t lists) {
            if (NameOf(node) != "object" || AnsiLowerCase(AttrOf(node, "type")) != "text/sitemap") return;
            std::vector<std::pair<std::string, std::string>> params;
            for (const TXmlNode* p : ChildElements(node))
                if (NameOf(p) == "param")
                    params.emplace_back(AnsiLowerCase(AttrOf(p, "name")), AttrOf(p, "value"));
            // lists counts the enclosing ul elements, and the outermost list is level 0. An object
            // inside a ul within another ul is reported at level 1; an object outside any list is
            // also reported at 0.
            fn(lists > 0 ? lists - 1 : 0, params);
        });
}

} // namespace wdx
