#pragma once
// XML and HTML documents of the online channel, read with libxml2: an XML answer serialised again, and an
// HTML page reduced to its plain text with its scripts turned off. Both parsers are run without network
// access and without loading external entities; a text that cannot be read gives an empty result.
#include <libxml/HTMLparser.h>

#include <memory>
#include <string>
#include <string_view>

namespace wdx {

// The document parsed from `body` (its own declaration or byte-order mark decides the encoding) and written
// out again, in GBK; empty when the body is not well-formed XML.
std::string SerializedXml(std::string_view body);

// Every "<script" becomes "<!--" and then every "</script>" becomes "-->", letter case ignored: the rest of
// an opening tag (attributes, ">") becomes part of the comment.
std::string ScriptsToComments(std::string_view html);

struct THtmlDocumentFree {
    void operator()(htmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using THtmlDocument = std::unique_ptr<xmlDoc, THtmlDocumentFree>;

// `html` (GBK) with its scripts turned into comments, parsed as an HTML document; none when it cannot be.
THtmlDocument LoadHtmlDocument(std::string_view html);

// The rendered text (GBK) of the page's root element: block elements on lines of their own (lines end in
// CR LF), runs of blanks as one, the head, scripts and styles left out. `asHtml`: passed through TextToHtml.
std::string HtmlToText(std::string_view html, bool asHtml);

} // namespace wdx
