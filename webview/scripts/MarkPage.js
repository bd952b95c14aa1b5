// Highlights on a book page. Runs in the program's own script world: the page's scripts cannot see or call
// it. Offsets count UTF-16 code units of the page's text, which is the text of its text nodes in document
// order (script and style contents left out), the same text whatever is painted on it.
(function () {
  if (window.__wdxMarks) return;
  var SKIP = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, TITLE: 1, TEXTAREA: 1 };
  var TAG = 'wdx-mark';
  var painted = new Set(); // the elements this script made; a page's own look-alikes are not marks

  function textNodes() {
    var nodes = [];
    var root = document.body || document.documentElement;
    if (!root) return nodes;
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
      acceptNode: function (n) {
        for (var p = n.parentNode; p && p !== root; p = p.parentNode)
          if (SKIP[p.nodeName]) return NodeFilter.FILTER_REJECT;
        return NodeFilter.FILTER_ACCEPT;
      }
    });
    for (var n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    return nodes;
  }

  function text() {
    var nodes = textNodes(), parts = new Array(nodes.length);
    for (var i = 0; i < nodes.length; ++i) parts[i] = nodes[i].data;
    return parts.join('');
  }

  // [start, end, text of the page] of the selection, or null when nothing is selected.
  function selection() {
    var sel = window.getSelection();
    if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return null;
    var range = sel.getRangeAt(0), nodes = textNodes(), at = 0, start = -1, end = -1, parts = [];
    for (var i = 0; i < nodes.length; ++i) {
      var n = nodes[i], len = n.data.length;
      parts.push(n.data);
      if (start < 0) {
        if (range.startContainer === n) start = at + range.startOffset;
        else if (range.comparePoint(n, 0) >= 0) start = at;
      }
      if (end < 0) {
        if (range.endContainer === n) end = at + range.endOffset;
        else if (range.comparePoint(n, 0) > 0) end = at;
      }
      at += len;
    }
    if (start < 0) return null;
    if (end < 0) end = at;
    if (end <= start) return null;
    return [start, end, parts.join('')];
  }

  function unpaint() {
    painted.forEach(function (el) {
      var parent = el.parentNode;
      if (!parent) return;
      while (el.firstChild) parent.insertBefore(el.firstChild, el);
      parent.removeChild(el);
      parent.normalize();
    });
    painted.clear();
  }

  // marks: [[id, start, end, colour], ...] sorted by start. Returns how many were painted.
  function paint(marks) {
    unpaint();
    if (!marks.length) return 0;
    var nodes = textNodes(), at = 0, count = 0, seen = {};
    var k = 0;
    for (var i = 0; i < nodes.length && k < marks.length; ++i) {
      var n = nodes[i], len = n.data.length, nodeStart = at;
      at += len;
      // Every mark part inside this node, from its end backwards so earlier offsets stay valid.
      var parts = [];
      for (var j = k; j < marks.length && marks[j][1] < at; ++j) {
        var m = marks[j];
        var s = Math.max(m[1], nodeStart), e = Math.min(m[2], at);
        if (e > s) parts.push([s - nodeStart, e - nodeStart, m]);
      }
      while (k < marks.length && marks[k][2] <= at) ++k;
      parts.sort(function (a, b) { return b[0] - a[0]; });
      var cut = len;
      for (var p = 0; p < parts.length; ++p) {
        var s0 = parts[p][0], e0 = Math.min(parts[p][1], cut);
        if (e0 <= s0) continue; // overlapping marks: the later one keeps the overlap
        var middle = n.splitText(s0);
        middle.splitText(e0 - s0);
        var el = document.createElement(TAG);
        el.setAttribute('data-wdx-mark', String(parts[p][2][0]));
        el.style.setProperty('background-color', parts[p][2][3], 'important');
        el.style.setProperty('color', 'inherit', 'important');
        el.style.setProperty('display', 'inline', 'important');
        middle.parentNode.insertBefore(el, middle);
        el.appendChild(middle);
        painted.add(el);
        cut = s0;
        if (!seen[parts[p][2][0]]) { seen[parts[p][2][0]] = 1; ++count; }
      }
    }
    return count;
  }

  // The mark under a point of the viewport (CSS pixels), 0 for none or when text is selected.
  function markAt(x, y) {
    var sel = window.getSelection();
    if (sel && !sel.isCollapsed) return 0;
    var el = document.elementFromPoint(x, y);
    for (; el; el = el.parentElement)
      if (painted.has(el)) return Number(el.getAttribute('data-wdx-mark'));
    return 0;
  }

  function scrollTo(id) {
    var found = null;
    painted.forEach(function (el) {
      if (!found && el.isConnected && el.getAttribute('data-wdx-mark') === String(id)) found = el;
    });
    if (!found) return false;
    found.scrollIntoView({ block: 'center' });
    return true;
  }

  // The selection made into a mark shows as the mark.
  function unselect() {
    var sel = window.getSelection();
    if (sel) sel.removeAllRanges();
    return true;
  }

  // The painted marks: [[id, text], ...] in document order.
  function shown() {
    var out = [];
    document.querySelectorAll(TAG).forEach(function (el) {
      if (painted.has(el)) out.push([Number(el.getAttribute('data-wdx-mark')), el.textContent]);
    });
    return out;
  }

  Object.defineProperty(window, '__wdxMarks', {
    value: Object.freeze({ text: text, selection: selection, paint: paint, markAt: markAt,
                           scrollTo: scrollTo, shown: shown, unselect: unselect }),
    configurable: false, writable: false, enumerable: false
  });
})();
