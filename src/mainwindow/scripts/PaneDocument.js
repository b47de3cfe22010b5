// Marking and finding keywords in a pane's document, called with one request (mode, words,
// mark styles, most marks). One script does every job. The body's text nodes (not those of
// scripts, styles, form fields and templates) are joined into one text; a hit is found in its
// case-folded copy (folded character by character, so positions stay those of the page's
// text) and marked piece by piece, a span around the part of each text node it covers, so no
// element is split and a hit across a <b> is marked too. The index is built once per run:
// marks never change the text, so every word is searched in the same joined text.
(function (req) {
  var body = document.body;
  if (!body) return { ok: false };
  function fold(s) {
    var l = s.toLowerCase();
    if (l.length === s.length && s.indexOf('\u03a3') < 0) return l;
    var out = [];
    for (var i = 0; i < s.length; ++i) {
      var c = s.charAt(i), d = c.toLowerCase();
      out.push(d.length === 1 ? d : c);
    }
    return out.join('');
  }
  function index() {
    var nodes = [], starts = [], parts = [], lens = [], total = 0;
    // The walk runs in the engine; only a page that has skipped elements pays for a look at
    // each text node's ancestors.
    var SKIPPED = 'script,style,noscript,template,textarea,select,option';
    var any = body.querySelector(SKIPPED) !== null;
    var w = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    for (var n = w.nextNode(); n; n = w.nextNode()) {
      if (any && n.parentElement && n.parentElement.closest(SKIPPED)) continue;
      var d = n.data;
      nodes.push(n); starts.push(total); parts.push(d); lens.push(d.length); total += d.length;
    }
    return { nodes: nodes, starts: starts, parts: parts, lens: lens, folded: fold(parts.join('')), total: total };
  }
  function nodeAt(ix, pos) {
    var lo = 0, hi = ix.starts.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (ix.starts[mid] <= pos) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function pieces(ix, p, len) {
    var out = [], end = p + len;
    for (var k = nodeAt(ix, p); k < ix.nodes.length && ix.starts[k] < end; ++k) {
      var s = Math.max(p - ix.starts[k], 0), e = Math.min(end - ix.starts[k], ix.nodes[k].data.length);
      if (e > s) out.push({ node: ix.nodes[k], k: k, s: s, e: e });
    }
    return out;
  }
  // Marks the hits of several words at once: marks[m] = { hits (ascending, not overlapping),
  // len, style }. A later word is cut where an earlier word's marks begin and end, so each of
  // its pieces nests inside an earlier mark or lies outside it, as marking word by word would
  // leave it. The pieces are planned first and each text node is then replaced once by its
  // marked copy: splitting a text node that is laid out re-shapes its paragraph at once, so
  // writing hit by hit cost the engine a text layout per hit. The plan is kept in flat number
  // lists, four to a piece (start, end, word, which of the two wanted hits it belongs to), as
  // a page can hold tens of thousands of hits. Gives the spans of the first hit of the first
  // word and of the last hit of the last.
  function markAll(ix, marks) {
    var cuts = [], byNode = [], first = [], last = [], lastWord = marks.length - 1;
    // The first cut at or after an offset.
    function lowerBound(c, at) {
      var lo = 0, hi = c.length;
      while (lo < hi) {
        var mid = (lo + hi) >> 1;
        if (c[mid] < at) lo = mid + 1; else hi = mid;
      }
      return lo;
    }
    for (var m = 0; m < marks.length; ++m) {
      var hits = marks[m].hits, len = marks[m].len, fresh = [], lastHit = hits.length - 1;
      for (var h = 0; h < hits.length; ++h) {
        var tag = (m === 0 && h === 0 ? 1 : 0) | (m === lastWord && h === lastHit ? 2 : 0), end = hits[h] + len;
        for (var k = nodeAt(ix, hits[h]); k < ix.nodes.length && ix.starts[k] < end; ++k) {
          var size = ix.lens[k], s = Math.max(hits[h] - ix.starts[k], 0), e = Math.min(end - ix.starts[k], size);
          if (e <= s) continue;
          var c = cuts[k], list = byNode[k] || (byNode[k] = []);
          if (!c || !c.length) list.push(s, e, m, tag);
          else {
            for (var a = s, j = lowerBound(c, s + 1); ; ++j) {
              var b = j < c.length && c[j] < e ? c[j] : e;
              list.push(a, b, m, tag);
              if (b === e) break;
              a = b;
            }
          }
          if (s > 0) fresh.push(k, s);
          if (e < size) fresh.push(k, e);
        }
      }
      // This word's cuts apply from the next word on.
      if (m < lastWord) {
        for (var f = 0; f < fresh.length; f += 2) {
          var c = cuts[fresh[f]] || (cuts[fresh[f]] = []), at = fresh[f + 1], j = lowerBound(c, at);
          if (c[j] !== at) c.splice(j, 0, at);
        }
      }
    }
    // Appends items to a node a slice at a time: one call with all of them as arguments
    // overflows the stack when a long text node holds tens of thousands of hits.
    function put(el, items) {
      for (var i = 0; i < items.length; i += 4096) el.append.apply(el, items.slice(i, i + 4096));
    }
    function note(span, tag) {
      if (tag & 1) first.push(span);
      if (tag & 2) last.push(span);
    }
    var protos = marks.map(function (mk) {
      var p = document.createElement('span');
      p.setAttribute('style', mk.style);
      return p;
    });
    // Piece order within a node: outer marks first, by start, the longer first, the earlier
    // word first.
    var order = function (L) {
      var at = [];
      for (var i = 0; i < L.length; i += 4) at.push(i);
      at.sort(function (x, y) { return L[x] - L[y] || L[y + 1] - L[x + 1] || L[x + 2] - L[y + 2]; });
      return at;
    };
    for (var k = 0; k < byNode.length; ++k) {
      var L = byNode[k];
      if (!L) continue;
      var node = ix.nodes[k], data = ix.parts[k], items = [], pos = 0, q, o;
      var seq = L.length === 4 ? [0] : order(L), nested = false;
      for (q = 1; q < seq.length && !nested; ++q) nested = L[seq[q]] < L[seq[q - 1] + 1];
      if (!nested) {
        // The usual case: pieces side by side, each a span holding its text.
        for (q = 0; q < seq.length; ++q) {
          o = seq[q];
          if (L[o] > pos) items.push(data.slice(pos, L[o]));
          var sp = protos[L[o + 2]].cloneNode(false);
          sp.textContent = data.slice(L[o], L[o + 1]);
          items.push(sp);
          note(sp, L[o + 3]);
          pos = L[o + 1];
        }
      } else {
        // The marked copy goes in as strings and spans: the engine makes the text nodes.
        var open = [{ el: null, e: data.length, items: items }];
        var textTo = function (upTo) {
          if (upTo > pos) open[open.length - 1].items.push(data.slice(pos, upTo));
          pos = upTo;
        };
        var close = function () {
          textTo(open[open.length - 1].e);
          var top = open.pop();
          if (top.items.length === 1 && typeof top.items[0] === 'string') top.el.textContent = top.items[0];
          else put(top.el, top.items);
        };
        for (q = 0; q < seq.length; ++q) {
          o = seq[q];
          while (open.length > 1 && open[open.length - 1].e <= L[o]) close();
          textTo(L[o]);
          var span = protos[L[o + 2]].cloneNode(false);
          open[open.length - 1].items.push(span);
          open.push({ el: span, e: L[o + 1], items: [] });
          note(span, L[o + 3]);
        }
        while (open.length > 1) close();
      }
      if (pos < data.length) items.push(data.slice(pos));
      if (items.length <= 4096) node.replaceWith.apply(node, items);
      else {
        var frag = document.createDocumentFragment();
        put(frag, items);
        node.replaceWith(frag);
      }
    }
    return { first: first, last: last };
  }
  function findHits(ix, word, max) {
    var hits = [], w = fold(word);
    for (var p = ix.folded.indexOf(w); p >= 0 && hits.length < max; p = ix.folded.indexOf(w, p + w.length))
      hits.push(p);
    return hits;
  }
  function select(startNode, startOff, endNode, endOff) {
    var r = document.createRange();
    r.setStart(startNode, startOff);
    r.setEnd(endNode, endOff);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    var el = startNode.nodeType === 1 ? startNode : startNode.parentNode;
    if (el && el.scrollIntoView) el.scrollIntoView({ block: 'center' });
  }
  function selectionStart(ix) {
    var sel = window.getSelection();
    if (!sel || sel.rangeCount === 0) return -1;
    var r = sel.getRangeAt(0), c = r.startContainer, o = r.startOffset;
    var probe = document.createRange();
    probe.setStart(c, o);
    probe.collapse(true);
    for (var k = 0; k < ix.nodes.length; ++k) {
      var n = ix.nodes[k];
      if (n === c) return ix.starts[k] + o;
      if (probe.comparePoint(n, n.data.length) > 0) return ix.starts[k];
    }
    return ix.total;
  }

  var marks = 0;
  if (req.mode === 'all') {
    var ix = index(), todo = [];
    for (var i = 0; i < req.words.length; ++i) {
      var word = req.words[i];
      if (!word) continue;
      var hits = findHits(ix, word, Infinity);
      if (!hits.length) continue;
      todo.push({ hits: hits, len: word.length, style: req.styles[Math.min(i, req.styles.length - 1)] });
      marks += hits.length;
    }
    var last = todo.length ? markAll(ix, todo).last : null;
    if (last) last[last.length - 1].scrollIntoView(true);
    return { ok: true, marks: marks };
  }
  var word = req.words.length ? req.words[0] : '';
  if (req.mode === 'first' || req.mode === 'select') {
    var ix = word ? index() : null, hits = word ? findHits(ix, word, req.max) : [];
    if (!hits.length) {
      if (req.mode === 'select') window.getSelection().removeAllRanges();
      return { ok: true, marks: 0, found: false };
    }
    var m = markAll(ix, [{ hits: hits, len: word.length, style: req.styles[req.styles.length - 1] }]);
    var f = m.first, a = f[0].firstChild, b = f[f.length - 1].lastChild;
    if (req.mode === 'select') select(a, 0, b, b.data.length);
    else m.last[m.last.length - 1].scrollIntoView(true);
    return { ok: true, marks: hits.length, found: true };
  }
  if (!word) return { ok: true, found: false };
  var ix = index(), w = fold(word), at = selectionStart(ix), p;
  if (req.mode === 'next') p = ix.folded.indexOf(w, at + 1);
  else p = at <= 0 ? -1 : ix.folded.lastIndexOf(w, at - 1);
  if (p < 0) return { ok: true, found: false };
  var ps = pieces(ix, p, w.length);
  if (!ps.length) return { ok: true, found: false };
  var z = ps[ps.length - 1];
  select(ps[0].node, ps[0].s, z.node, z.e);
  return { ok: true, found: true };
})
