// Document helpers on live pages of the real engine.
#include "WebTestSupport.h"

#include "webview/BrowserHost.h"
#include "webview/WebDocument.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <vector>

namespace wdx::test {
namespace {

// This selector matches the highlight spans by their exact inline style attribute, so other spans
// in a page are never counted.
const QString kSpans = QStringLiteral("span[style=\"background:yellow\"]");

class DocumentTest : public BrowserTest {
protected:
    // The count starts at -1 and stays there until the callback runs. If the wait times out,
    // Search returns -1 and the expectation fails.
    int Search(const std::string& key, bool toSimplified) {
        int count = -1;
        WebSearchText(*browser, key, toSimplified, [&](int n) { count = n; });
        EXPECT_TRUE(WaitUntil([&] { return count >= 0; }));
        return count;
    }
    // Returns the text of every highlight span in document order, including spans nested inside
    // older ones.
    QStringList SpanTexts() {
        return Js(QStringLiteral("Array.from(document.querySelectorAll('%1')).map(s => s.textContent)")
                      .arg(kSpans))
            .toStringList();
    }
    // Waits for the mode change to report back and returns its outcome. Mode 1 and mode 2 are
    // exercised below.
    TWebOutcome BrowseMode(int mode) {
        bool finished = false;
        TWebOutcome outcome;
        WebBrowseMode(*browser, mode, [&](const TWebOutcome& o) {
            outcome = o;
            finished = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return finished; }));
        return outcome;
    }
};

TEST_F(DocumentTest, HighlightsEveryOccurrenceIgnoringCase) {
    LoadPage("s.html", R"HTML(<html><head><meta charset="utf-8"><script>var apple = 1;</script></head><body>
<p id=one>Apple apple APPLE pineapple</p>
<p id=two>ap<b>ple</b> pie</p>
<p>ap</p><p>ple</p>
<p>ap<br>ple</p>
</body></html>)HTML");
    // #one gives four matches (Apple, apple, APPLE and the tail of pineapple) and #two gives one.
    // A word split across two paragraphs or across a <br> is not matched, and neither is the
    // script's text, so the total is 5.
    EXPECT_EQ(Search("apple", false), 5);
    EXPECT_EQ(SpanTexts(), (QStringList{"Apple", "apple", "APPLE", "apple", "apple"}));
    // The words keep their places; a match across a bold part loses the bold markup.
    EXPECT_EQ(Js("document.getElementById('one').textContent").toString(), "Apple apple APPLE pineapple");
    EXPECT_EQ(Js("document.getElementById('two').textContent").toString(), "apple pie");
    // The bold element stays in the page but is emptied, because its text moved into the span.
    EXPECT_EQ(Js("document.querySelector('#two b').textContent").toString(), "");
    EXPECT_EQ(Js("document.scripts[0].text").toString(), "var apple = 1;");

    // A second search nests new spans inside the old ones.
    EXPECT_EQ(Search("apple", false), 5);
    // Each of the 5 new spans sits directly inside an old span, so the "span > span" selector
    // finds all 5.
    EXPECT_EQ(Js(QStringLiteral("document.querySelectorAll('%1 > %1').length").arg(kSpans)).toInt(), 5);
}

TEST_F(DocumentTest, HighlightConvertsTheKeysScript) {
    LoadPage("c.html", R"HTML(<html><head><meta charset="utf-8"></head><body>
<p>爱国 与 愛國</p><p>中文 ABC</p></body></html>)HTML");
    // Traditional key, simplified search.
    EXPECT_EQ(Search(Gbk("愛國"), true), 1);
    EXPECT_EQ(SpanTexts(), QStringList{QStringLiteral("爱国")});
    // Simplified key, converted to traditional.
    EXPECT_EQ(Search(Gbk("爱国"), false), 1);
    // Spans from the first search remain, so the list grows to hold both forms of the word.
    EXPECT_EQ(SpanTexts(), (QStringList{QStringLiteral("爱国"), QStringLiteral("愛國")}));
    // Characters without a counterpart are searched as they are.
    EXPECT_EQ(Search(Gbk("中文 abc"), true), 1);
}

TEST_F(DocumentTest, HighlightInsertsTheMatchAsText) {
    LoadPage("m.html", "<html><body><p id=p>a &lt;b&gt; c</p></body></html>");
    // The key "<b>" is compared with the page text, where the escaped markup reads as "<b>". The
    // span receives it as text, so no b element appears.
    EXPECT_EQ(Search("<b>", true), 1);
    EXPECT_EQ(SpanTexts(), QStringList{"<b>"});
    EXPECT_EQ(Js("document.querySelectorAll('#p b').length").toInt(), 0);
}

TEST_F(DocumentTest, HighlightWithEmptyKeyOrNoDocumentDoesNothing) {
    // With no document loaded, the callback still runs and reports 0.
    EXPECT_EQ(Search("apple", true), 0); // nothing loaded
    LoadPage("e.html", "<html><body><p>apple</p></body></html>");
    EXPECT_EQ(Search("", true), 0);
    EXPECT_TRUE(SpanTexts().isEmpty());
}

TEST_F(DocumentTest, ManyMatchesAreAllHighlighted) {
    std::string body;
    for (int i = 0; i < 45; ++i)
        body += "<i>key</i> and ";
    LoadPage("many.html", "<html><body><p>" + body + "</p></body></html>");
    // 45 matches are found, each inside its own <i> element, with an uppercase key.
    EXPECT_EQ(Search("KEY", true), 45);
    EXPECT_EQ(SpanTexts().size(), 45);
}

TEST_F(DocumentTest, TextModeReadsTheTextAsMarkupAgain) {
    LoadPage("t.html", R"HTML(<html><body bgcolor="#ff0000"><h1>Title</h1>
<p>x &lt;b&gt;bold&lt;/b&gt; y</p><img src="nothing.png" alt="pic"></body></html>)HTML");
    // Mode 1 puts the page's text into a single pre element and parses it as markup again. The
    // escaped "<b>bold</b>" therefore becomes a real b element, while the image and the heading
    // disappear and only their text remains.
    const TWebOutcome outcome = BrowseMode(1);
    EXPECT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(Js("document.querySelectorAll('pre').length").toInt(), 1);
    EXPECT_EQ(Js("document.querySelector('pre b') && document.querySelector('pre b').textContent").toString(),
              "bold");
    EXPECT_EQ(Js("document.querySelectorAll('img, h1').length").toInt(), 0);
    EXPECT_TRUE(Js("document.querySelector('pre').textContent").toString().contains("Title"));
}

TEST_F(DocumentTest, NoImageModeRemovesImagesAndBackgroundsButSkipsTheNextElement) {
    LoadPage("i.html", R"HTML(<html><body>
<div id=pics><img id=first src="a.png"><img id=second src="b.png"></div>
<table><tr><td id=bg background="back.png"><span id=inner>inside</span></td><td id=keep>kept</td></tr></table>
<iframe id=frame src="about:blank"></iframe>
<p id=text>text</p></body></html>)HTML");
    const QString present = QStringLiteral("['first','second','bg','inner','keep','frame','text']"
                                           ".filter(id => document.getElementById(id)).join(',')");
    // The first pass removes #first and skips #second, which follows it directly. It also removes
    // the cell with a background together with its inner span, and the iframe. That leaves
    // "second,keep,text".
    EXPECT_TRUE(BrowseMode(2).Ok);
    // The second image directly followed the first and was passed over.
    EXPECT_EQ(Js(present).toString(), "second,keep,text");
    // On the second pass #second is no longer skipped, so only keep and text remain.
    EXPECT_TRUE(BrowseMode(2).Ok);
    EXPECT_EQ(Js(present).toString(), "keep,text");
}

TEST_F(DocumentTest, ZoomSetsTheBodyZoomFactor) {
    LoadPage("z.html", "<html><body><div id=d style='width:100px'>x</div></body></html>");
    // The percentage is divided by 100, so 10 → 0.1 and 250 → 2.5. style.zoom reads back as that
    // string, and 100 reads back as "1".
    for (const auto& [percent, factor] :
         std::vector<std::pair<int, QString>>{{10, "0.1"}, {100, "1"}, {250, "2.5"}}) {
        bool finished = false;
        WebZoom(*browser, percent, [&](const TWebOutcome& o) {
            EXPECT_TRUE(o.Ok) << o.Error;
            finished = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return finished; }));
        EXPECT_EQ(Js("document.body.style.zoom").toString(), factor) << percent;
    }
}

TEST_F(DocumentTest, BodyStyleReplacesTheInlineStyle) {
    LoadPage("b.html", "<html><body style='color:red'>x</body></html>");
    bool finished = false;
    // The whole inline style is replaced, not merged into the old one.
    WebBodyStyle(*browser, "margin-top:2px;margin-bottom:0px;font-size:12px;background-color: #A6CAF0",
                 [&] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(Js("document.body.style.marginTop").toString(), "2px");
    // The earlier color:red is gone, and the hex background is computed as rgb(166, 202, 240).
    EXPECT_EQ(Js("document.body.style.color").toString(), "");
    EXPECT_EQ(Js("getComputedStyle(document.body).backgroundColor").toString(), "rgb(166, 202, 240)");
}

TEST_F(DocumentTest, PreviewWritesGbkHtmlIntoABlankDocument) {
    ASSERT_TRUE(LoadAndWait(*browser, "about:blank"));
    // The preview takes GBK bytes, just as the reader passes page text.
    const std::string html = Gbk(R"HTML(<html><head><title>主页</title></head><body>
<p id=t>你好，读者</p><a id=l href="clear:(url)" style="display:block;height:40px">清除</a>
<script>document.getElementById('t').setAttribute('data-ran', 'yes');</script></body></html>)HTML");
    bool finished = false;
    PreviewWebDesignHTML(*browser, html, [&] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(Js("document.getElementById('t').textContent").toString(), QStringLiteral("你好，读者"));
    // The written page's own script has run and set data-ran.
    EXPECT_EQ(RunJs(*browser, "document.getElementById('t').getAttribute('data-ran')", TScriptWorld::Page)
                  .toString(),
              "yes");
    // Writing the page does not change the document address, which stays about:blank.
    EXPECT_EQ(WebDocumentURL(*browser), "about:blank");

    // The written page's own links still reach the before-navigate event.
    std::vector<std::string> asked;
    browser->OnBeforeNavigate = [&](TBrowser&, const std::string& address, bool& cancel) {
        asked.push_back(address);
        cancel = true;
    };
    // The link's position depends on how the paragraph above it is laid out, so it is read from
    // the page. The click lands 20 pixels into the 40-pixel block.
    const int top = Js("document.getElementById('l').getBoundingClientRect().top").toInt();
    Click(QPoint(10, top + 20));
    ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked[0], "clear:(url)");
}

TEST_F(DocumentTest, PreviewKeepsTheHostStyle) {
    // The container's host style must still apply after the preview replaces the document.
    TWBContainer container(browser.get());
    container.SetHostCss("body { color: rgb(4, 5, 6) }");
    ASSERT_TRUE(LoadAndWait(*browser, "about:blank"));
    bool finished = false;
    PreviewWebDesignHTML(*browser, "<html><body>x</body></html>", [&] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    // The computed colour is polled because the host style may be applied after the preview's
    // callback.
    ASSERT_TRUE(
        WaitUntil([&] { return Js("getComputedStyle(document.body).color").toString() == "rgb(4, 5, 6)"; }));
}

TEST_F(DocumentTest, CopiesTheImageUnderThePoint) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // A 40×30 red image sits at the top-left corner, with nothing around it shifting its position.
    LoadPage("img.html", "<html><body style='margin:0'><img src='data:image/png;base64," +
                             png.toBase64().toStdString() +
                             "'><p style='margin:0'>words here</p></body></html>");
    QApplication::clipboard()->clear();

    // WebCopyImageAt takes a global point, so each local point is mapped first. The result stays
    // -1 until the callback reports.
    auto copyAt = [&](QPoint local) {
        int result = -1;
        WebCopyImageAt(*browser, browser->mapToGlobal(local), [&](bool copied) { result = copied ? 1 : 0; });
        EXPECT_TRUE(WaitUntil([&] { return result >= 0; }));
        return result == 1;
    };
    ASSERT_TRUE(copyAt(QPoint(10, 10)));
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(40, 30));
    EXPECT_EQ(copied.pixelColor(5, 5), QColor(255, 0, 0));

    // (10, 40) is below the 30-pixel-high image, over the paragraph text.
    EXPECT_FALSE(copyAt(QPoint(10, 40)));   // over the text
    EXPECT_FALSE(copyAt(QPoint(-50, -50))); // outside the browser

    // With the view zoomed to 200 % the picture covers twice as many widget pixels.
    EXPECT_FALSE(copyAt(QPoint(70, 50)));
    browser->setZoomFactor(2.0);
    // The zoom takes effect asynchronously, so the test waits until the page reports a doubled
    // device pixel ratio.
    ASSERT_TRUE(WaitUntil([&] { return Js("window.devicePixelRatio").toDouble() > 1.5; }));
    EXPECT_TRUE(copyAt(QPoint(70, 50)));
}

TEST_F(DocumentTest, OperationsWithoutDocumentDoNothing) {
    int calls = 0;
    WebZoom(*browser, 50, [&](const TWebOutcome& o) { calls += o.Ok; });
    WebBrowseMode(*browser, 1, [&](const TWebOutcome& o) { calls += o.Ok; });
    WebBodyStyle(*browser, "color:red", [&] { ++calls; });
    PreviewWebDesignHTML(*browser, "<p>x</p>", [&] { ++calls; });
    WebCopyImageAt(*browser, browser->mapToGlobal(QPoint(5, 5)), [&](bool copied) { calls += !copied; });
    // All five callbacks have run by the time their calls return. The zoom and mode calls still
    // report Ok, and the copy reports false.
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(browser->HasDocument());
}

} // namespace
} // namespace wdx::test
