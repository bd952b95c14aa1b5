/*
 * Renders libxml2 trees to text and re-serialises XML documents. HtmlToText loads the page through
 * LoadHtmlDocument, which turns scripts into comments and parses UTF-8. RenderedText then walks
 * the tree and feeds a TTextLines, which collapses blanks and splits block elements onto lines.
 * Each entry point calls InitLibxml before its first libxml2 call.
 */
#include "online/Markup.h"

#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

#include <libxml/parser.h>

#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace wdx {

namespace {

// libxml2 must be initialised once before threads use it.
void InitLibxml() {
    // call_once makes racing first callers on different threads wait until xmlInitParser has run
    // exactly once.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::string_view NameOf(const xmlNode* node) {
    // Some node kinds have no name, so a null name reads as empty and matches no block or hidden
    // name.
    return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

bool IsBlock(std::string_view name) {
    static const std::unordered_set<std::string_view> blocks{
        "address", "article", "aside", "blockquote", "body",     "center",   "dd",         "details",
        "dialog",  "dir",     "div",   "dl",         "dt",       "fieldset", "figcaption", "figure",
        "footer",  "form",    "h1",    "h2",         "h3",       "h4",       "h5",         "h6",
        "header",  "hr",      "html",  "legend",     "li",       "main",     "menu",       "nav",
        "ol",      "p",       "pre",   "section",    "summary",  "table",    "tbody",      "tfoot",
        "thead",   "tr",      "ul",    "caption",    "frameset", "noframes"};
    return blocks.contains(name);
}

bool IsHidden(std::string_view name) {
    return name == "head" || name == "script" || name == "style" || name == "title" || name == "template";
}

// Collects rendered text line by line (UTF-8).
class TTextLines {
public:
    // Outside pre, whitespace only sets a pending blank, so a run of any length becomes one blank.
    // Inside pre, LF breaks the line while spaces and tabs are copied. A bare CR is dropped in
    // both modes.
    void Text(std::string_view text, bool pre) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (pre && c == '\n') {
                Break();
            } else if (!pre && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
                space_ = true;
            } else if (text.substr(i).starts_with("\xC2\xA0")) { // a non-breaking blank is kept
                Put(" ");
                ++i;
            } else if (c != '\r') {
                Put(std::string_view(&c, 1));
            }
        }
    }
    void Separate() { space_ = true; }
    // The line is stored even when empty, so two <br> in a row leave an empty line.
    void Break() {
        lines_.push_back(std::move(current_));
        current_.clear();
        space_ = false;
    }
    // Breaks only when the line has text, so nested blocks such as <div><p> don't add empty lines.
    void Block() {
        if (!current_.empty()) Break();
        space_ = false;
    }
    // Lines without blanks at their ends; no empty lines first or last and never two in a row.
    std::string Joined() {
        // Lines ["", "a ", "", "", "b"] join to "a\r\n\r\nb". The leading empty line is skipped,
        // the trailing blank is cut, and the second empty line is dropped.
        Block();
        std::string out;
        bool blank = true;
        for (std::string& line : lines_) {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (line.empty() && blank) continue;
            if (!out.empty()) out += "\r\n";
            out += line;
            blank = line.empty();
        }
        while (out.ends_with("\r\n"))
            out.resize(out.size() - 2);
        return out;
    }

private:
    void Put(std::string_view s) {
        // A pending blank is written only between text on the same line, so no line starts with a
        // blank.
        if (space_ && !current_.empty()) current_ += ' ';
        space_ = false;
        current_ += s;
    }
    std::vector<std::string> lines_;
    std::string current_;
    bool space_ = false;
};

// Walks the tree without recursion: a hostile page may nest elements very deeply.
std::string RenderedText(const xmlNode* root) {
    TTextLines lines;
    // Each element is pushed twice: first to enter it and its children, then with leaving set to
    // close it after them. pre counts the enclosing pre and textarea elements.
    struct TStep {
        const xmlNode* node;
        bool leaving;
        int pre;
    };
    std::vector<TStep> stack{{root, false, 0}};
    while (!stack.empty()) {
        const TStep step = stack.back();
        stack.pop_back();
        const xmlNode* node = step.node;
        if (step.leaving) {
            const std::string_view name = NameOf(node);
            if (IsBlock(name)) lines.Block();
            // A blank after each cell keeps the texts of adjacent cells apart.
            if (name == "td" || name == "th") lines.Separate();
            continue;
        }
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) lines.Text(reinterpret_cast<const char*>(node->content), step.pre > 0);
            continue;
        }
        // Comments, processing instructions and other node kinds add no text.
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string_view name = NameOf(node);
        if (IsHidden(name)) continue;
        if (name == "br") {
            lines.Break();
            continue;
        }
        if (IsBlock(name)) lines.Block();
        const int pre = step.pre + (name == "pre" || name == "textarea" ? 1 : 0);
        stack.push_back({node, true, pre});
        std::vector<const xmlNode*> children;
        for (const xmlNode* child = node->children; child; child = child->next)
            children.push_back(child);
        // Children are pushed in reverse, so they are popped and rendered in document order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, false, pre});
    }
    return lines.Joined();
}

} // namespace

std::string SerializedXml(std::string_view body) {
    InitLibxml();
    if (body.empty()) return {};
    // The int cast limits the body to INT_MAX bytes. NONET keeps the parser off the network.
    xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return {};
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &memory, &size, "UTF-8");
    xmlFreeDoc(doc);
    if (!memory) return {};
    std::string utf8(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    xmlFree(memory);
    // The text is handed on in GBK, so its declaration names no encoding.
    const size_t declarationEnd = utf8.find("?>");
    const size_t label = utf8.find(" encoding=\"UTF-8\"");
    // 17 is the length of the encoding attribute text searched for. It is removed only when it
    // lies inside the declaration, before the first "?>".
    if (label != std::string::npos && label < declarationEnd) utf8.erase(label, 17);
    return Utf8ToGbk(utf8);
}

std::string ScriptsToComments(std::string_view html) {
    // "<script" must be replaced first. Replacing "</script>" first would leave its "<" followed
    // by "-->", not a script opening.
    return ReplaceAllNoCase(ReplaceAllNoCase(html, "<script", "<!--"), "</script>", "-->");
}

THtmlDocument LoadHtmlDocument(std::string_view html) {
    InitLibxml();
    const std::string utf8 = GbkToUtf8(ScriptsToComments(html));
    if (utf8.empty()) return THtmlDocument();
    // IGNORE_ENC stops a meta charset in the page from overriding the UTF-8 the text was converted
    // to.
    return THtmlDocument(htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                            HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC));
}

std::string HtmlToText(std::string_view html, bool asHtml) {
    const THtmlDocument doc = LoadHtmlDocument(html);
    if (!doc) return {};
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return {};
    const std::string text = Utf8ToGbk(RenderedText(root));
    // An empty text is returned as it is, even with asHtml set.
    return !text.empty() && asHtml ? TextToHtml(text) : text;
}

} // namespace wdx
