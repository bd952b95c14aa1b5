#include "webview/PageTheme.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace wdx {

namespace {

// The name the look script is stored under in the page's script collection: ApplyPageLook removes
// every script of this name before inserting the new one, so each call leaves one look script
// behind.
const QString kScriptName = QStringLiteral("wdx-page-look");

// Run in the program's world of every frame as its document is created, and again on every change of the
// look; its argument is the look (see LookArgument).
const char kLookScript[] = R"JS(
// The page look, run in the program's own world of every frame: first as the document is created, again
// whenever the user changes the look (the argument: see PageThemeScript). Idempotent: a second run first
// takes back everything the first one did.
(function (cfg) {
  var T = window.__wdxLook;
  if (!T) {
    T = window.__wdxLook = { style: null, touched: [], media: [], seen: new WeakMap(), observer: null,
                             queue: [], queued: false, ownDark: false };
  }

  var skipTags = { IMG: 1, VIDEO: 1, CANVAS: 1, PICTURE: 1, SVG: 1, IFRAME: 1, FRAME: 1, OBJECT: 1, EMBED: 1,
                   AUDIO: 1, SOURCE: 1, TRACK: 1, MAP: 1, AREA: 1, SCRIPT: 1, STYLE: 1, LINK: 1, META: 1,
                   HEAD: 1, TITLE: 1, NOSCRIPT: 1, TEMPLATE: 1, BR: 1, WBR: 1 };

  function undo() {
    if (T.observer) { T.observer.disconnect(); T.observer = null; }
    if (T.style && T.style.parentNode) T.style.parentNode.removeChild(T.style);
    T.style = null;
    for (var i = T.touched.length - 1; i >= 0; --i) {
      var t = T.touched[i];
      t.el.style.setProperty(t.prop, t.value, t.priority);
      if (!t.value) t.el.style.removeProperty(t.prop);
    }
    T.touched = [];
    for (var j = 0; j < T.media.length; ++j) {
      try { T.media[j].list.mediaText = T.media[j].text; } catch (e) {}
    }
    T.media = [];
    T.seen = new WeakMap();
    T.queue = [];
    T.ownDark = false;
  }

  // The scheme and host of the page this document belongs to: its own, or for about:, data: and blob:
  // documents those of the page holding them.
  function owner() {
    var own = { protocol: location.protocol.toLowerCase(), host: location.host.toLowerCase() };
    if (own.protocol !== 'about:' && own.protocol !== 'data:' && own.protocol !== 'blob:') return own;
    try {
      var top = window.top.location;
      return { protocol: top.protocol.toLowerCase(), host: top.host.toLowerCase() };
    } catch (e) {
      var a = location.ancestorOrigins, origin = a && a.length ? String(a[a.length - 1]) : '';
      var m = /^([a-z][a-z0-9+.-]*:)(?:\/\/([^\/]*))?/i.exec(origin);
      if (!m || origin === 'null') return { protocol: 'wdx:', host: '' };
      return { protocol: m[1].toLowerCase(), host: (m[2] || '').toLowerCase() };
    }
  }
  var page = owner();
  function applies() {
    var top = page.protocol;
    if (top === 'wdx:' || top === 'about:' || top === 'data:' || top === 'blob:') return true;
    return cfg.web;
  }
  // A book's own text settings, for its pages; the reader's for every other page.
  var font = page.protocol === 'wdx:' && Object.prototype.hasOwnProperty.call(cfg.books, page.host)
      ? cfg.books[page.host] : cfg.font;

  // --- colours ---

  function parse(text) {
    var hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text || '');
    if (hex) return { r: parseInt(hex[1], 16), g: parseInt(hex[2], 16), b: parseInt(hex[3], 16), a: 1 };
    var m = /rgba?\(([^)]*)\)/.exec(text || '');
    if (!m) return null;
    var p = m[1].split(/[\s,\/]+/).filter(function (s) { return s.length; }).map(parseFloat);
    return { r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1 };
  }
  function css(c) {
    var rgb = Math.round(c.r) + ', ' + Math.round(c.g) + ', ' + Math.round(c.b);
    return c.a < 1 ? 'rgba(' + rgb + ', ' + c.a + ')' : 'rgb(' + rgb + ')';
  }
  function toHsl(c) {
    var r = c.r / 255, g = c.g / 255, b = c.b / 255;
    var max = Math.max(r, g, b), min = Math.min(r, g, b), l = (max + min) / 2, h = 0, s = 0;
    if (max !== min) {
      var d = max - min;
      s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
      if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
      else if (max === g) h = (b - r) / d + 2;
      else h = (r - g) / d + 4;
      h /= 6;
    }
    return { h: h, s: s, l: l, a: c.a };
  }
  function fromHsl(x) {
    function hue(p, q, t) {
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
      if (t < 1 / 6) return p + (q - p) * 6 * t;
      if (t < 1 / 2) return q;
      if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
      return p;
    }
    var l = Math.max(0, Math.min(1, x.l)), r, g, b;
    if (x.s === 0) { r = g = b = l; } else {
      var q = l < 0.5 ? l * (1 + x.s) : l + x.s - l * x.s, p = 2 * l - q;
      r = hue(p, q, x.h + 1 / 3); g = hue(p, q, x.h); b = hue(p, q, x.h - 1 / 3);
    }
    return { r: r * 255, g: g * 255, b: b * 255, a: x.a };
  }
  function luminance(c) {
    function lin(v) { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); }
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
  }
  function contrast(a, b) {
    var x = luminance(a), y = luminance(b);
    return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
  }
  // A colour over a ground, as painted.
  function over(c, ground) {
    if (c.a >= 1) return c;
    return { r: c.r * c.a + ground.r * (1 - c.a), g: c.g * c.a + ground.g * (1 - c.a),
             b: c.b * c.a + ground.b * (1 - c.a), a: 1 };
  }
  // Moves a text colour's lightness away from the ground until the pair reaches `goal`.
  function readable(fg, ground, goal) {
    var h = toHsl(fg), up = luminance(ground) < 0.18, c = fromHsl(h);
    for (var i = 0; i < 40 && contrast(over(c, ground), ground) < goal; ++i) {
      h.l += up ? 0.025 : -0.025;
      if (h.l >= 1 || h.l <= 0) { h.s = 0; }
      h.a = 1;
      c = fromHsl(h);
    }
    return c;
  }

  var ground = parse(cfg.ground), night = cfg.theme === 3;
  var white = { r: 255, g: 255, b: 255, a: 1 };

  function mapGround(c) {
    if (night) {
      var h = toHsl(c);
      h.l = 0.118 + (1 - h.l) * 0.2;
      h.s *= 0.55;
      return fromHsl(h);
    }
    // Paper themes: the page's grounds are printed on the paper (white becomes the paper, darker stays
    // darker).
    return { r: c.r * ground.r / 255, g: c.g * ground.g / 255, b: c.b * ground.b / 255, a: c.a };
  }
  function mapText(c, under) {
    if (!night) return contrast(over(c, under), under) >= 7 ? null : readable(c, under, 7);
    var h = toHsl(c);
    if (h.l < 0.6) h.l = 0.9 - h.l * 0.35;
    return readable(fromHsl(h), under, 7);
  }
  function mapBorder(c) {
    if (!night) return null;
    var h = toHsl(c);
    h.l = Math.max(0.28, Math.min(0.62, 1 - h.l));
    return fromHsl(h);
  }

  function set(el, prop, value) {
    T.touched.push({ el: el, prop: prop, value: el.style.getPropertyValue(prop),
                     priority: el.style.getPropertyPriority(prop) });
    el.style.setProperty(prop, value, 'important');
  }

  // Recolours `roots` and everything below them: all styles are read first (with the reader's own sheet
  // off, so the page's colours are read), then written, so the page is styled twice, not once per element.
  function recolour(roots) {
    var list = [];
    roots.forEach(function (root) {
      if (root.nodeType !== 1) return;
      list.push(root);
      var all = root.getElementsByTagName('*');
      for (var i = 0; i < all.length; ++i) list.push(all[i]);
    });
    // The reader's sheet hides the page's own ground of html and body: it is off while they are read.
    var sheet = T.style && list.indexOf(document.body) >= 0 && T.style.sheet;
    if (sheet) sheet.disabled = true;
    var work = [];
    for (var i = 0; i < list.length; ++i) {
      var el = list[i];
      if (T.seen.has(el) || skipTags[el.tagName.toUpperCase()] || (el instanceof SVGElement)) continue;
      var cs = getComputedStyle(el);
      var borders = [];
      ['top', 'right', 'bottom', 'left'].forEach(function (side) {
        if (parseFloat(cs.getPropertyValue('border-' + side + '-width')) > 0 &&
            cs.getPropertyValue('border-' + side + '-style') !== 'none')
          borders.push([side, parse(cs.getPropertyValue('border-' + side + '-color'))]);
      });
      work.push({ el: el, bg: parse(cs.backgroundColor), fg: parse(cs.color), borders: borders,
                  gradient: /gradient\(/.test(cs.backgroundImage) });
    }
    if (sheet) sheet.disabled = false;
    var root = document.documentElement;
    for (var k = 0; k < work.length; ++k) {
      var w = work[k], el = w.el;
      var parent = el.parentElement, under = (parent && T.seen.get(parent)) || ground;
      var painted = null;
      if (w.bg && w.bg.a > 0) {
        painted = over(mapGround(w.bg), under);
        set(el, 'background-color', css(mapGround(w.bg)));
      } else if (el === root || el === document.body) {
        // The canvas: a page that paints no ground of its own shows white.
        painted = mapGround(white);
        if (el === root) set(el, 'background-color', css(painted));
      }
      if (w.gradient) set(el, 'background-image', 'none');
      var mine = painted || under;
      T.seen.set(el, mine);
      if (w.fg) {
        var fg = mapText(w.fg, mine);
        if (fg) set(el, 'color', css(fg));
      }
      w.borders.forEach(function (b) {
        var bc = b[1] && mapBorder(b[1]);
        if (bc) set(el, 'border-' + b[0] + '-color', css(bc));
      });
    }
  }

  // --- the page's own dark style ---

  function eachMedia(sheetList, fn) {
    for (var i = 0; i < sheetList.length; ++i) {
      var s = sheetList[i];
      if (!s) continue; // an imported sheet not loaded (yet)
      if (s.media && s.media.length) fn(s.media);
      var rules;
      try { rules = s.cssRules; } catch (e) { continue; }
      (function walk(rs) {
        for (var j = 0; rs && j < rs.length; ++j) {
          var r = rs[j];
          if (r.media && r.media.length) fn(r.media);
          if (r.type === 3) eachMedia([r.styleSheet], fn); // @import
          if (r.cssRules) walk(r.cssRules);
        }
      })(rules);
    }
  }
  var darkQuery = /\(\s*prefers-color-scheme\s*:\s*dark\s*\)/i;
  function hasOwnDark() {
    var found = false;
    eachMedia(document.styleSheets, function (m) { if (darkQuery.test(m.mediaText)) found = true; });
    return found;
  }
  // Dark rules match, light ones no longer do.
  function preferDark() {
    eachMedia(document.styleSheets, function (m) {
      var text = m.mediaText;
      if (!/prefers-color-scheme/i.test(text)) return;
      var queries = text.split(',').map(function (q) {
        if (/prefers-color-scheme\s*:\s*light/i.test(q)) return 'not all';
        var d = q.replace(/\s*and\s*\(\s*prefers-color-scheme\s*:\s*dark\s*\)/ig, '')
                 .replace(/\(\s*prefers-color-scheme\s*:\s*dark\s*\)\s*and\s*/ig, '')
                 .replace(/\(\s*prefers-color-scheme\s*:\s*dark\s*\)/ig, 'all').trim();
        return d || 'all';
      });
      T.media.push({ list: m, text: text });
      m.mediaText = queries.join(', ');
    });
  }

  // --- the reader's sheet ---

  function sheetText(colours) {
    var out = '';
    if (colours) {
      out += 'html, body { background-color: ' + cfg.ground + ' !important; color: ' + cfg.fg +
             ' !important; }\n' +
             'a:link { color: ' + cfg.link + ' !important; } a:visited { color: ' + cfg.visited +
             ' !important; }\n';
    }
    if (night) out += 'html { color-scheme: dark !important; }\n';
    var f = font;
    var words = 'body, body :not(pre):not(code):not(kbd):not(samp):not(tt):not(pre *)';
    if (f.family) out += words + ' { font-family: ' + JSON.stringify(f.family) + ' !important; }\n';
    if (f.size > 0) out += 'html { font-size: ' + f.size + 'px !important; } ' +
                           'body, p, li, dd, dt, td, th, blockquote { font-size: ' + f.size + 'px !important; }\n';
    if (f.line > 0) out += 'body, p, li, dd, dt, blockquote { line-height: ' + (f.line / 100) + ' !important; }\n';
    if (f.width > 0) out += 'body { max-width: ' + f.width + 'em !important; margin-left: auto !important; ' +
                            'margin-right: auto !important; padding-left: 1em; padding-right: 1em; }\n';
    return out;
  }
  function placeSheet() {
    var textOfSheet = sheetText(cfg.theme !== 0 && !T.ownDark);
    var root = document.documentElement;
    if (!textOfSheet || !root) return;
    if (!T.style) {
      T.style = document.createElement('style');
      T.style.id = '__wdxLook';
    }
    if (T.style.textContent !== textOfSheet) T.style.textContent = textOfSheet;
    if (T.style.parentNode !== root) root.appendChild(T.style);
  }

  var run = T.run = (T.run || 0) + 1;
  function live() { return T.run === run; }

  function flush() {
    T.queued = false;
    var roots = T.queue;
    T.queue = [];
    // A page's odd styles must not leave the rest of it unrecoloured.
    try {
      if (live() && !T.ownDark) recolour(roots.filter(function (n) { return n.isConnected; }));
    } catch (e) { T.error = String(e); }
  }
  function later(nodes) {
    for (var i = 0; i < nodes.length; ++i) if (nodes[i].nodeType === 1) T.queue.push(nodes[i]);
    if (!T.queued && T.queue.length) { T.queued = true; Promise.resolve().then(flush); }
  }

  function restoreTouched() {
    for (var i = T.touched.length - 1; i >= 0; --i) {
      var t = T.touched[i];
      t.el.style.setProperty(t.prop, t.value, t.priority);
      if (!t.value) t.el.style.removeProperty(t.prop);
    }
    T.touched = [];
    T.seen = new WeakMap();
  }
  // A style sheet that arrived after the elements were recoloured changes their colours: all of them are
  // read and recoloured again, in one go (nothing is painted in between).
  function redo() {
    if (!live() || T.ownDark || !T.decided) return;
    restoreTouched();
    T.queue = [];
    recolour([document.documentElement]);
  }
  // The page's own dark style, taken back colours and all.
  function goOwnDark() {
    restoreTouched();
    T.queue = [];
    T.ownDark = true;
    preferDark();
    placeSheet();
  }
  // Decided once the body is there (the style sheets of the head are known by then): the page's own dark
  // style, or the recolouring of what is there and of everything that comes.
  function decide() {
    if (T.decided) return;
    T.decided = true;
    var own = false;
    try { own = night && hasOwnDark(); } catch (e) { T.error = String(e); }
    if (own) goOwnDark();
    else later([document.documentElement]);
  }
  function darkLeft() {
    var left = false;
    eachMedia(document.styleSheets, function (m) { if (darkQuery.test(m.mediaText)) left = true; });
    return left;
  }

  undo();
  T.decided = false;
  if (!applies()) return;
  if (!sheetText(cfg.theme !== 0)) return;
  placeSheet();
  T.observer = new MutationObserver(function (records) {
    if (!live()) return;
    // A document written anew (document.open) loses the reader's sheet with its old root.
    if (!T.style || !T.style.isConnected) placeSheet();
    if (cfg.theme === 0) return;
    if (!T.decided) { if (document.body) decide(); return; }
    // Style sheets added later may bring dark rules of their own.
    if (T.ownDark) { if (darkLeft()) preferDark(); return; }
    var added = [];
    records.forEach(function (r) { for (var i = 0; i < r.addedNodes.length; ++i) added.push(r.addedNodes[i]); });
    later(added);
  });
  T.observer.observe(document, { childList: true, subtree: true });
  if (cfg.theme === 0) return;
  if (document.body) decide();
  // Style sheets that arrive late may bring the page's dark style, or colours of their own.
  var sheetArrived = function () {
    if (!live() || T.ownDark) return;
    if (night && hasOwnDark()) goOwnDark();
    else redo();
  };
  document.addEventListener('load', function (ev) {
    var t = ev.target;
    if (t && t.tagName === 'LINK' && /stylesheet/i.test(t.rel || '')) sheetArrived();
  }, true);
  window.addEventListener('load', sheetArrived);
})(%1);
)JS";

// Gives "#rrggbb" with the alpha dropped, which is the only hex form the script's parse() accepts,
// e.g. QColor(0xc7, 0xed, 0xcc) becomes "#c7edcc".
QString Hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// The keys are the ones the script's sheetText reads from its font object; a zero size, line
// spacing or width, or an empty family, is falsy there and adds no rule, so the book's own style
// stays for that setting.
QJsonObject TextArgument(const TPageText& text) {
    return {{"family", text.Family},
            {"size", text.SizePx},
            {"line", text.LineSpacingPercent},
            {"width", text.MaxWidthEm}};
}

QString LookArgument(const TPageLook& look) {
    // The default theme's colours are sent as well, but with theme 0 the script's placeSheet asks
    // for no colour rules, so they are never written into a page.
    const TThemeColours colours = ThemeColours(look.Theme);
    QJsonObject books;
    // Hosts are used as given; the script matches them against the lower-cased host of the page,
    // so a key with capitals would never be found.
    for (const auto& [host, text] : look.BookText)
        books.insert(host, TextArgument(text));
    QJsonObject cfg{{"theme", static_cast<int>(look.Theme)},
                    {"web", look.WebPages},
                    {"ground", Hex(colours.Ground)},
                    {"fg", Hex(colours.Text)},
                    {"link", Hex(colours.Link)},
                    {"visited", Hex(colours.Visited)},
                    {"font", TextArgument(look.Text)},
                    {"books", books}};
    // Compact JSON is also a valid JavaScript object literal, so this text can stand directly for
    // the %1 the script is called with.
    return QString::fromUtf8(QJsonDocument(cfg).toJson(QJsonDocument::Compact));
}

// Keeps the page's ground in the look of the page being loaded: the engine paints it before the document
// has a ground of its own.
class TGroundKeeper : public QObject {
public:
    // Parented to the page, so it lives and dies with it; the object name is the only way
    // ApplyPageLook finds it again, so one keeper serves all later looks.
    explicit TGroundKeeper(QWebEnginePage& page) : QObject(&page), page_(page) {
        setObjectName(QStringLiteral("wdx-ground-keeper"));
        // Painted with the address being loaded, not page_.url(), which still holds the previous
        // page at load start: a book loaded at night from a web page that the look skips gets the
        // dark ground before its first paint.
        connect(&page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) Paint(info.url());
        });
    }
    // Repaints at once for the address shown now, so a change of theme shows without a reload.
    void SetLook(const TPageLook& look) {
        look_ = look;
        Paint(page_.url());
    }

private:
    // Example: the night theme on an http page with WebPages off gives white; the same theme on a
    // wdx: or about: address gives the night ground 0x1e1e1e.
    void Paint(const QUrl& url) {
        const bool themed = look_.Theme != TPageTheme::Default && PageLookApplies(look_, url);
        page_.setBackgroundColor(themed ? ThemeColours(look_.Theme).Ground : QColor(Qt::white));
    }

    // A reference to the page that owns this object as its parent, so it stays valid for the
    // keeper's whole life.
    QWebEnginePage& page_;
    // The default look until the first SetLook, which paints white for every address.
    TPageLook look_;
};

} // namespace

// Colours come in the order ground, text, link, visited, as TThemeColours declares them.
TThemeColours ThemeColours(TPageTheme theme) {
    switch (theme) {
    case TPageTheme::EyeCare:
        return {QColor(0xc7, 0xed, 0xcc), QColor(0x1c, 0x2e, 0x1f), QColor(0x0b, 0x4f, 0x9c),
                QColor(0x5c, 0x2d, 0x91)};
    case TPageTheme::Parchment:
        return {QColor(0xf4, 0xec, 0xd8), QColor(0x43, 0x34, 0x22), QColor(0x1d, 0x4e, 0x89),
                QColor(0x6b, 0x36, 0x7a)};
    case TPageTheme::Night:
        return {QColor(0x1e, 0x1e, 0x1e), QColor(0xe3, 0xe3, 0xe3), QColor(0x8c, 0xb4, 0xff),
                QColor(0xcf, 0xa8, 0xff)};
    // The default theme leaves the switch and gets the colours below, as does any value outside
    // the enum.
    case TPageTheme::Default:
        break;
    }
    // Plain white ground, black text and the usual link and visited blues.
    return {QColor(Qt::white), QColor(Qt::black), QColor(0x00, 0x00, 0xee), QColor(0x55, 0x1a, 0x8b)};
}

// Example: a stored 3 gives Night, while -1 or 7 give Default instead of an enum value with no
// name.
TPageTheme PageThemeOf(int setting) {
    return setting >= 0 && setting <= 3 ? static_cast<TPageTheme>(setting) : TPageTheme::Default;
}

// Only the frame's own scheme is looked at: an address with no scheme counts like the reader's own
// schemes and always gets the look, every other scheme only when WebPages is set. The script
// refines about:, data: and blob: by the page holding them; this side does not.
bool PageLookApplies(const TPageLook& look, const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("wdx") || scheme == QLatin1String("about") ||
        scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return look.WebPages;
}

// May be called again at any time; each call replaces the look for future documents and redoes the
// current one.
void ApplyPageLook(QWebEnginePage& page, const TPageLook& look) {
    // Only this file makes objects of that name.
    auto* keeper = static_cast<TGroundKeeper*>(
        page.findChild<QObject*>(QStringLiteral("wdx-ground-keeper"), Qt::FindDirectChildrenOnly));
    if (!keeper) {
        // A page that never had a look needs nothing for the default one: start-up pays nothing for it.
        if (look.Theme == TPageTheme::Default && look.Text.Empty() && look.BookText.empty()) return;
        // Made once per page; later calls reuse it through the lookup above.
        keeper = new TGroundKeeper(page);
    }
    // The whole script with the JSON look in place of %1: the same text is installed for future
    // documents and run on the current one.
    const QString source = QString::fromUtf8(kLookScript).arg(LookArgument(look));
    auto& scripts = page.scripts();
    // The old script must go first: two look scripts would both run in every new document, and the
    // older one would undo the newer one's work.
    for (const QWebEngineScript& old : scripts.find(kScriptName))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setSourceCode(source);
    // Run as each document is created, so the reader's sheet is in place before anything is
    // painted; the recolouring itself waits for the body.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The application world keeps window.__wdxLook and the script's functions out of the page's
    // reach, while the DOM and style changes are still shared with the page.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Frames get the look as well; in each of them the script decides from that frame's owner
    // whether the look applies.
    script.setRunsOnSubFrames(true);
    scripts.insert(script);
    // The ground colour follows the new look for the address shown now, before the document itself
    // is redone below.
    keeper->SetLook(look);
    // Redoes the document shown now: the script finds the previous run's state on window.__wdxLook
    // in this same world and takes it back before applying the new look.
    page.runJavaScript(source, QWebEngineScript::ApplicationWorld);
}

} // namespace wdx
