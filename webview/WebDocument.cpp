#include "webview/WebDocument.h"

#include "common/ChineseScript.h"
#include "common/DebugLog.h"
#include "webview/GbkText.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QVariantMap>
#include <QWidget>

namespace wdx {

namespace {

// A JavaScript string literal of `text`.
QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Every script returns an object: {error: message} when it failed, otherwise its own fields.
QString ErrorOf(const QVariant& result) {
    if (!result.isValid()) return QStringLiteral("the script did not complete");
    return result.toMap().value(QStringLiteral("error")).toString();
}

const char kWriteScript[] = R"JS(
(function (html) {
  try {
    document.open();
    document.write(html);
    document.close();
    return {};
  } catch (e) { return {error: String(e && e.message || e)}; }
})(%1)
)JS";

const char kTextModeScript[] = R"JS(
(function () {
  try {
    var body = document.body;
    if (!body) return {};
    var text = body.outerText;
    body.outerHTML = '<pre>' + text + '</pre>';
    return {};
  } catch (e) { return {error: String(e && e.message || e)}; }
})()
)JS";

// The element list is read afresh at each index while the index keeps counting, as the established walk
// does: after a removal the next element moves to the current index and is passed over.
const char kNoImageScript[] = R"JS(
(function () {
  var errors = [];
  if (!document.body) return {errors: errors};
  var all = document.all;
  var n = all.length;
  for (var i = 0; i < n; i++) {
    try {
      var e = all[i];
      if (!e) throw new Error('no element at index ' + i);
      if (e.tagName === 'IMG') {
        e.outerHTML = '';
      } else {
        var v = e.getAttribute('src');
        if (!v) v = e.getAttribute('background');
        if (v && v.toLowerCase() !== '') e.outerHTML = '';
      }
    } catch (ex) { errors.push(String(ex && ex.message || ex)); }
  }
  return {errors: errors};
})()
)JS";

// Finds the key in the body's rendered text and wraps each match in a yellow span. The text of the text
// nodes is searched as one string; block boundaries and line breaks separate it, so a match never spans
// two paragraphs. Matches are replaced from the last to the first, which keeps the positions of the
// earlier ones valid; the result is the same as replacing from the first while searching behind each.
// The span gets the match's plain text (formatting inside a match is dropped), inserted as text.
// The whole search runs in the renderer: the window's event loop keeps running meanwhile, so there is no
// need to let it process messages between replacements.
const char kSearchScript[] = R"JS(
(function (key) {
  var count = 0;
  try {
    var body = document.body;
    if (!body || !key) return {count: 0};
    var lower = function (s) {
      var r = '';
      for (var i = 0; i < s.length; i++) {
        var l = s[i].toLowerCase();
        r += l.length === 1 ? l : s[i];
      }
      return r;
    };
    var skip = {SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEXTAREA: 1, TEMPLATE: 1, SELECT: 1, HEAD: 1, TITLE: 1};
    var blockCache = new Map();
    var blockOf = function (node) {
      for (var e = node.parentElement; e && e !== body; e = e.parentElement) {
        var known = blockCache.get(e);
        if (known === undefined) {
          var d = getComputedStyle(e).display;
          known = !(d === 'inline' || d === 'contents');
          blockCache.set(e, known);
        }
        if (known) return e;
      }
      return body;
    };
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
      acceptNode: function (n) {
        if (n.nodeType === 3) return NodeFilter.FILTER_ACCEPT;
        if (skip[n.tagName]) return NodeFilter.FILTER_REJECT;
        return n.tagName === 'BR' ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
      }
    });
    var nodes = [], starts = [], text = '', lastBlock = null;
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType !== 3) { text += '\u0000'; lastBlock = null; continue; }
      var block = blockOf(n);
      if (lastBlock !== null && block !== lastBlock) text += '\u0000';
      lastBlock = block;
      nodes.push(n);
      starts.push(text.length);
      text += n.data;
    }
    var hay = lower(text), needle = lower(key), matches = [];
    for (var p = hay.indexOf(needle); p >= 0; p = hay.indexOf(needle, p + needle.length)) matches.push(p);
    var locate = function (pos, isEnd) {
      var lo = 0, hi = nodes.length - 1;
      while (lo < hi) {
        var mid = (lo + hi + 1) >> 1;
        if (starts[mid] < pos || (!isEnd && starts[mid] === pos)) lo = mid; else hi = mid - 1;
      }
      return {node: nodes[lo], offset: pos - starts[lo]};
    };
    for (var m = matches.length - 1; m >= 0; m--) {
      var a = locate(matches[m], false), b = locate(matches[m] + needle.length, true);
      var range = document.createRange();
      range.setStart(a.node, a.offset);
      range.setEnd(b.node, b.offset);
      var found = range.toString();
      range.deleteContents();
      var span = document.createElement('span');
      span.setAttribute('style', 'background:yellow');
      span.textContent = found;
      range.insertNode(span);
      count++;
    }
    return {count: count};
  } catch (e) { return {count: count, error: String(e && e.message || e)}; }
})(%1)
)JS";

const char kZoomScript[] = R"JS(
(function (percent) {
  try {
    document.body.style.zoom = percent / 100;
    return {};
  } catch (e) { return {error: String(e && e.message || e)}; }
})(%1)
)JS";

const char kBodyStyleScript[] = R"JS(
(function (css) {
  try { document.body.style.cssText = css; } catch (e) {}
  return {};
})(%1)
)JS";

// The image is drawn into a canvas to get its pixels; a picture from another origin cannot be read this way
// and is reported as not copied.
const char kImageAtScript[] = R"JS(
(function (x, y, widgetRatio) {
  try {
    // Widget pixels to CSS pixels: the page's device pixel ratio includes the view's zoom.
    var scale = widgetRatio / window.devicePixelRatio;
    var e = document.elementFromPoint(x * scale, y * scale);
    if (!e || e.tagName !== 'IMG') return {image: false};
    if (!e.complete || !e.naturalWidth) return {image: true, error: 'the image is not loaded'};
    var c = document.createElement('canvas');
    c.width = e.naturalWidth;
    c.height = e.naturalHeight;
    c.getContext('2d').drawImage(e, 0, 0);
    return {image: true, data: c.toDataURL('image/png'), src: e.src, alt: e.alt || ''};
  } catch (ex) { return {image: true, error: String(ex && ex.message || ex)}; }
})(%1, %2, %3)
)JS";

} // namespace

void PreviewWebDesignHTML(TBrowser& browser, const std::string& html, std::function<void()> done) {
    if (!browser.HasDocument()) {
        if (done) done();
        return;
    }
    // The page's own world, as for any script that writes its document.
    browser.RunJavaScript(
        QString::fromLatin1(kWriteScript).arg(JsString(FromGbk(html))),
        [&browser, done = std::move(done)](const QVariant& result) {
            const QString error = ErrorOf(result);
            if (!error.isEmpty())
                DebugLog("PreviewWebDesignHTML", "PreviewWebDesignHTML.Error: " + ToGbk(error));
            // A written document is not loaded afresh, so the host's style has to be applied to it now.
            browser.HostChanged();
            if (done) done();
        },
        TScriptWorld::Page);
}

void WebBrowseMode(TBrowser& browser, int mode, TWebDoneEvent done) {
    if ((mode != 1 && mode != 2) || !browser.HasDocument()) {
        if (done) done({});
        return;
    }
    if (mode == 1) {
        browser.RunJavaScript(
            QString::fromLatin1(kTextModeScript), [done = std::move(done)](const QVariant& result) {
                const QString error = ErrorOf(result);
                if (done) done(error.isEmpty() ? TWebOutcome{} : TWebOutcome{false, ToGbk(error)});
            });
        return;
    }
    browser.RunJavaScript(
        QString::fromLatin1(kNoImageScript), [done = std::move(done)](const QVariant& result) {
            if (!result.isValid()) DebugLog("WebNotImageMode", "the script did not complete");
            for (const QVariant& error : result.toMap().value(QStringLiteral("errors")).toList())
                DebugLog("WebNotImageMode", ToGbk(error.toString()));
            if (done) done({});
        });
}

void WebSearchText(TBrowser& browser, const std::string& key, bool toSimplified,
                   std::function<void(int)> done) {
    if (!browser.HasDocument()) {
        if (done) done(0);
        return;
    }
    const std::string converted = ConvertChineseScript(key, toSimplified ? kToSimplified : kToTraditional);
    browser.RunJavaScript(QString::fromLatin1(kSearchScript).arg(JsString(FromGbk(converted))),
                          [done = std::move(done)](const QVariant& result) {
                              const QString error = ErrorOf(result);
                              if (!error.isEmpty()) DebugLog("WebSearchText", ToGbk(error));
                              if (done) done(result.toMap().value(QStringLiteral("count")).toInt());
                          });
}

void WebZoom(TBrowser& browser, int percent, TWebDoneEvent done) {
    if (!browser.HasDocument()) {
        if (done) done({});
        return;
    }
    browser.RunJavaScript(QString::fromLatin1(kZoomScript).arg(percent),
                          [done = std::move(done)](const QVariant& result) {
                              const QString error = ErrorOf(result);
                              if (done)
                                  done(error.isEmpty() ? TWebOutcome{} : TWebOutcome{false, ToGbk(error)});
                          });
}

void WebBodyStyle(TBrowser& browser, const std::string& css, std::function<void()> done) {
    if (!browser.HasDocument()) {
        if (done) done();
        return;
    }
    browser.RunJavaScript(QString::fromLatin1(kBodyStyleScript).arg(JsString(FromGbk(css))),
                          [done = std::move(done)](const QVariant&) {
                              if (done) done();
                          });
}

void WebCopyImageAt(TBrowser& browser, const QPoint& screenPoint, std::function<void(bool)> done) {
    QWidget* widget = browser.Widget();
    if (!browser.HasDocument() || !widget) {
        done(false);
        return;
    }
    const QPoint local = widget->mapFromGlobal(screenPoint);
    if (!widget->rect().contains(local)) {
        done(false);
        return;
    }
    browser.RunJavaScript(
        QString::fromLatin1(kImageAtScript).arg(local.x()).arg(local.y()).arg(widget->devicePixelRatioF()),
        [done = std::move(done)](const QVariant& result) {
            const QVariantMap map = result.toMap();
            const QString error = ErrorOf(result);
            if (!map.value(QStringLiteral("image")).toBool()) {
                done(false);
                return;
            }
            if (!error.isEmpty()) DebugLog("WebCopyImageAt", ToGbk(error));
            const QString data = map.value(QStringLiteral("data")).toString();
            const qsizetype comma = data.indexOf(u',');
            QImage image;
            if (comma > 0) image.loadFromData(QByteArray::fromBase64(data.mid(comma + 1).toLatin1()), "PNG");
            if (image.isNull()) {
                done(false);
                return;
            }
            auto mime = std::make_unique<QMimeData>();
            mime->setImageData(image);
            const QString src = map.value(QStringLiteral("src")).toString();
            if (!src.startsWith(QStringLiteral("data:")))
                mime->setHtml(QStringLiteral("<img src=\"%1\">").arg(src.toHtmlEscaped()));
            QApplication::clipboard()->setMimeData(mime.release()); // the clipboard owns it
            done(true);
        });
}

std::string WebDocumentURL(const TBrowser& browser) {
    const std::string url = browser.LocationURL();
    return url.empty() ? std::string("about:blank") : url;
}

} // namespace wdx
