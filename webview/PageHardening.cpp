#include "webview/PageHardening.h"

namespace wdx {

namespace {

// The engine runs this in documents it loads, but not in the blank documents of frames a page makes
// (about:blank, or rewritten by document.open()), which share the page's origin and so its reach. So each
// window it runs in also cleans every frame of its own origin below it, synchronously, before the page's
// next statement: after every call that can put a frame into a document, when a page asks for a frame's
// window or document, when a frame's load event fires, and before any parser-inserted script runs (a
// mutation observer's delivery comes first). Cleaned windows get the same hooks, so their own calls are
// covered too. Functions of the engine are taken before the page runs, so a page changing them later
// changes nothing here.
// Pages that are not a book's (web pages in a tab) only lose the peer connection constructors.
const char kScript[] = R"JS(
(function () {
  'use strict';
  var apply = Reflect.apply, defineProperty = Object.defineProperty, getDescriptor = Object.getOwnPropertyDescriptor;
  var ws = new WeakSet(), wsHas = WeakSet.prototype.has, wsAdd = WeakSet.prototype.add;
  var peers = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCSessionDescription',
    'RTCIceCandidate', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'RTCDtlsTransport',
    'RTCIceTransport', 'RTCSctpTransport', 'RTCCertificate', 'RTCDTMFSender', 'RTCStatsReport', 'RTCError',
    'RTCEncodedAudioFrame', 'RTCEncodedVideoFrame', 'RTCPeerConnectionIceEvent', 'RTCPeerConnectionIceErrorEvent',
    'RTCDataChannelEvent', 'RTCTrackEvent', 'RTCErrorEvent', 'RTCDTMFToneChangeEvent'];
  var others = ['WebTransport', 'WebTransportError', 'WebTransportBidirectionalStream',
    'WebTransportDatagramDuplexStream', 'SharedWorker'];
  var root = window;
  var book = (function () {
    try {
      var p = location.protocol;
      if (/^wdx:$/i.test(p)) return true;
      if (/^(https?|ftp|file):$/i.test(p)) return false;
      var a = location.ancestorOrigins;
      if (a && a.length) { var t = a[a.length - 1]; return /^wdx:/i.test(t) || t === 'null'; }
      return /^about:$/i.test(p); // the reader's own written pages
    } catch (e) { return true; }
  })();
  function strip(w, names) {
    for (var i = 0; i < names.length; ++i) { try { delete w[names[i]]; } catch (e) {} }
  }
  strip(window, peers);
  if (!book) return;
  function sweep(w, depth) {
    if (depth > 16) return;
    var n = 0;
    try {
      if (!apply(wsHas, ws, [w])) {
        w.document; // throws for a window of another origin: nothing to do there
        apply(wsAdd, ws, [w]);
        strip(w, peers);
        strip(w, others);
        if (w !== root) install(w);
      }
      n = w.length;
    } catch (e) { return; }
    for (var i = 0; i < n; ++i) {
      var c = null;
      try { c = w[i]; } catch (e) {}
      if (c) sweep(c, depth + 1);
    }
  }
  var busy = false; // the hooked getters are used by the sweep itself
  function sweepAll() {
    if (busy) return;
    busy = true;
    try { sweep(root, 0); } finally { busy = false; }
  }
  function wrapMethod(proto, name) {
    if (!proto) return;
    var d = getDescriptor(proto, name);
    if (!d || typeof d.value !== 'function') return;
    var f = d.value;
    d.value = function () { try { return apply(f, this, arguments); } finally { sweepAll(); } };
    try { defineProperty(proto, name, d); } catch (e) {}
  }
  function wrapSetter(proto, name) {
    if (!proto) return;
    var d = getDescriptor(proto, name);
    if (!d || !d.set) return;
    var s = d.set;
    d.set = function (v) { try { apply(s, this, [v]); } finally { sweepAll(); } };
    try { defineProperty(proto, name, d); } catch (e) {}
  }
  function wrapGetter(proto, name) {
    if (!proto) return;
    var d = getDescriptor(proto, name);
    if (!d || !d.get) return;
    var g = d.get;
    d.get = function () { sweepAll(); var r = apply(g, this, []); sweepAll(); return r; };
    try { defineProperty(proto, name, d); } catch (e) {}
  }
  function install(w) {
    var p = function (n) { try { return w[n] && w[n].prototype; } catch (e) { return null; } };
    ['appendChild', 'insertBefore', 'replaceChild'].forEach(function (n) { wrapMethod(p('Node'), n); });
    ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren', 'insertAdjacentElement',
     'insertAdjacentHTML', 'setHTML'].forEach(function (n) { wrapMethod(p('Element'), n); });
    ['before', 'after', 'replaceWith'].forEach(function (n) { wrapMethod(p('CharacterData'), n); });
    ['append', 'prepend', 'replaceChildren'].forEach(function (n) { wrapMethod(p('DocumentFragment'), n); });
    ['write', 'writeln', 'open', 'close', 'execCommand', 'append', 'prepend', 'replaceChildren', 'importNode',
     'adoptNode'].forEach(function (n) { wrapMethod(p('Document'), n); });
    ['insertNode', 'surroundContents'].forEach(function (n) { wrapMethod(p('Range'), n); });
    ['innerHTML', 'outerHTML', 'innerText', 'outerText', 'textContent'].forEach(function (n) {
      wrapSetter(p('Element'), n); wrapSetter(p('HTMLElement'), n); wrapSetter(p('Node'), n);
    });
    wrapSetter(p('ShadowRoot'), 'innerHTML');
    ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement'].forEach(function (c) {
      wrapGetter(p(c), 'contentWindow');
      wrapGetter(p(c), 'contentDocument');
      wrapMethod(p(c), 'getSVGDocument');
    });
    ['src', 'srcdoc'].forEach(function (n) { wrapSetter(p('HTMLIFrameElement'), n); });
    try {
      ['frames', 'length', 'opener', 'parent', 'top'].forEach(function (n) { wrapGetter(w, n); });
      var open = w.open;
      if (typeof open === 'function')
        w.open = function () { var r = apply(open, this, arguments); sweepAll(); if (r) { busy = true; try { sweep(r, 0); } finally { busy = false; } } return r; };
      w.addEventListener('load', sweepAll, true);
      w.addEventListener('DOMContentLoaded', sweepAll, true);
      var M = w.MutationObserver;
      var watch = function () {
        try { new M(sweepAll).observe(w.document, {childList: true, subtree: true}); } catch (e) {}
      };
      watch();
    } catch (e) {}
  }
  apply(wsAdd, ws, [root]);
  strip(root, others);
  install(root);
})();
)JS";

} // namespace

QString PageHardeningScript() {
    return QString::fromLatin1(kScript);
}

} // namespace wdx
