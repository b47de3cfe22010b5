// The editing control's script inside its page: it runs in the program's own script world so
// the page's scripts cannot reach it, answers the control's document reads, and reports
// changes, display changes and clicks over the console channel, each message starting with
// the editor's token. The control calls this function with that token.
(function (TOKEN) {
  if (window.__vkEdit && window.__vkEdit.token === TOKEN) return;
  var URL_ATTRS = {href:1, src:1, action:1, background:1, cite:1, classid:1, codebase:1, data:1,
                   longdesc:1, profile:1, usemap:1};
  var ed = {token: TOKEN, edit: true, handlers: null, observer: null};

  function post(type, extra) {
    var m = {type: type};
    if (extra) for (var k in extra) m[k] = extra[k];
    console.log(TOKEN + JSON.stringify(m));
  }

  // A whole snapshot reads the base once; a single node's snapshot asks the document.
  var snapBase = null;
  function resolve(v) {
    try { return new URL(v, snapBase || document.baseURI).href; } catch (e) { return v; }
  }

  function doctypeText(d) {
    var s = '<!DOCTYPE ' + d.name;
    if (d.publicId) s += ' PUBLIC "' + d.publicId + '"';
    if (d.systemId) s += (d.publicId ? '' : ' SYSTEM') + ' "' + d.systemId + '"';
    return s + '>';
  }

  // Children by sibling links and attributes read once each: a large page has many nodes.
  function snap(n) {
    var t = n.nodeType;
    if (t === 1) {
      // Names and values as strings: an Attr object per attribute costs the walk most of its time.
      var names = n.hasAttributes() ? n.getAttributeNames() : [], al = names.length, a = new Array(al);
      for (var i = 0; i < al; i++) {
        var name = names[i], value = n.getAttribute(name);
        // getAttribute folds case on HTML elements: a name set in capitals by a script reads by position.
        if (value === null) value = n.attributes[i].value;
        a[i] = URL_ATTRS[name.toLowerCase()] ? [name, value, resolve(value)] : [name, value];
      }
      var c = [], p = n.localName === 'template' && n.content ? n.content : n;
      for (var k = p.firstChild; k; k = k.nextSibling) { var s = snap(k); if (s) c.push(s); }
      return {t: 1, n: n.tagName, a: a, c: c};
    }
    if (t === 3 || t === 4) return {t: 3, d: n.data};
    if (t === 8) return {t: 8, d: n.data};
    if (t === 10) return {t: 10, d: doctypeText(n)};
    return null;
  }

  ed.snapshot = function (d) {
    var doc = d || document;
    var nodes = [];
    snapBase = doc.baseURI;
    try {
      for (var i = 0; i < doc.childNodes.length; i++) { var s = snap(doc.childNodes[i]); if (s) nodes.push(s); }
    } finally {
      snapBase = null;
    }
    var bases = [];
    var b = doc.getElementsByTagName('base');
    for (var k = 0; k < b.length; k++) bases.push(b[k].getAttribute('href') === null ? '' : b[k].href);
    return JSON.stringify({url: doc.URL, title: doc.title, base: bases,
      counts: [doc.getElementsByTagName('html').length, doc.getElementsByTagName('head').length,
               doc.getElementsByTagName('body').length], nodes: nodes});
  };

  // What a whole-document snapshot carries besides its nodes, as JSON.
  function headerText(doc, extra) {
    var bases = [];
    var b = doc.getElementsByTagName('base');
    for (var j = 0; j < b.length; j++) bases.push(b[j].getAttribute('href') === null ? '' : b[j].href);
    var h = {url: doc.URL, title: doc.title, base: bases,
      counts: [doc.getElementsByTagName('html').length, doc.getElementsByTagName('head').length,
               doc.getElementsByTagName('body').length]};
    if (extra) for (var k in extra) h[k] = extra[k];
    return JSON.stringify(h);
  }

  // The whole document for the writer as one text of length-prefixed fields ("S", the header
  // as JSON, then per node a letter and its fields, ")" closing an element): nothing to escape
  // on either side and no object per node, which on a large page is most of the read's time.
  ed.snapshotText = function (d) {
    var doc = d || document;
    var out = [];
    function field(s) { out.push(s.length + ':', s); }
    function walk(n) {
      var t = n.nodeType;
      if (t === 1) {
        var tag = n.tagName;
        out.push('E');
        field(tag);
        // Every call into the document costs: the names are asked without asking first whether any.
        var names = n.getAttributeNames();
        for (var i = 0; i < names.length; i++) {
          var name = names[i], value = n.getAttribute(name);
          if (value === null) value = n.attributes[i].value;
          if (URL_ATTRS[name.toLowerCase()]) { out.push('U'); field(name); field(value); field(resolve(value)); }
          else { out.push('A'); field(name); field(value); }
        }
        var p = tag === 'TEMPLATE' && n.content ? n.content : n;
        for (var k = p.firstChild; k; k = k.nextSibling) walk(k);
        out.push(')');
      } else if (t === 3 || t === 4) { out.push('T'); field(n.data); }
      else if (t === 8) { out.push('C'); field(n.data); }
      else if (t === 10) { out.push('D'); field(doctypeText(n)); }
    }
    out.push('S');
    field(headerText(doc));
    snapBase = doc.baseURI;
    try {
      for (var c = doc.firstChild; c; c = c.nextSibling) walk(c);
    } finally {
      snapBase = null;
    }
    return out.join('');
  };

  // The document-order places of the elements outside HTML. They stand under an svg or math
  // element, and are found from those few subtrees: asking every element of a large page for
  // its namespace is a call into the engine per element. An element's place is the count of the elements
  // before it: its ancestors and the whole subtrees of their and its earlier siblings. When the
  // count of elements outside HTML finds more (a script can make one anywhere), every element
  // is asked after all.
  function foreignPlaces(doc, all) {
    var places = [], last = null, roots = doc.querySelectorAll('svg,math');
    for (var r = 0; r < roots.length; r++) {
      var root = roots[r];
      if (last && last.contains(root)) continue;
      last = root;
      var at = 0;
      for (var a = root; a; a = a.parentElement) {
        for (var s = a.previousElementSibling; s; s = s.previousElementSibling) at += 1 + s.getElementsByTagName('*').length;
        if (a.parentElement) at += 1;
      }
      if (root.namespaceURI !== XHTML) places.push(at);
      var inner = root.getElementsByTagName('*');
      for (var i = 0; i < inner.length; i++) if (inner[i].namespaceURI !== XHTML) places.push(at + 1 + i);
    }
    if (places.length === all.length - doc.getElementsByTagNameNS(XHTML, '*').length) return places;
    places = [];
    for (var f = 0; f < all.length; f++) if (all[f].namespaceURI !== XHTML) places.push(f);
    return places;
  }

  // The whole document for the writer as the engine's own serialization of it, which costs a
  // fraction of a walk that asks the document once per node: "H", the header as JSON, the
  // document's children (the element as its outerHTML), then every URL attribute in document
  // order with its resolution, which the serialization lacks. Elements outside HTML (an SVG
  // icon, a formula) are written in their own case and without HTML's void and raw-text
  // rules, so the header tells the reader which they are, by their place in document order.
  // Template contents (not reached by the URL query) take the walk instead.
  var URL_QUERY = Object.keys(URL_ATTRS).map(function (k) { return '[' + k + ']'; }).join(',');
  var XHTML = 'http://www.w3.org/1999/xhtml';
  ed.sourceText = function (d) {
    var doc = d || document;
    if (!(doc instanceof HTMLDocument) || doc.querySelector('template')) {
      var walked = ed.snapshotText(doc);
      markRead(doc);
      return walked;
    }
    var out = [];
    function field(s) { out.push(s.length + ':', s); }
    out.push('H');
    var all = doc.getElementsByTagName('*'), header = {elements: all.length};
    if (doc.querySelector('svg,math')) header.foreign = foreignPlaces(doc, all);
    field(headerText(doc, header));
    for (var c = doc.firstChild; c; c = c.nextSibling) {
      var t = c.nodeType;
      if (t === 1) { out.push('E'); field(c.outerHTML); }
      else if (t === 8) { out.push('C'); field(c.data); }
      else if (t === 10) { out.push('D'); field(doctypeText(c)); }
    }
    var els = doc.querySelectorAll(URL_QUERY);
    snapBase = doc.baseURI;
    // A reference to a place in the page itself resolves to the base with that fragment, when
    // the fragment holds nothing the URL parser would encode or drop: most of a manual's links,
    // each spared the parser.
    var here = snapBase.replace(/#[\s\S]*$/, ''), inPage = /^#[\u0021\u0023-\u003b\u003d\u003f-\u005f\u0061-\u007e]*$/;
    try {
      for (var i = 0; i < els.length; i++) {
        var n = els[i], names = n.getAttributeNames();
        for (var k = 0; k < names.length; k++) {
          var name = names[k];
          if (!URL_ATTRS[name.toLowerCase()]) continue;
          var value = n.getAttribute(name);
          if (value === null) value = n.attributes[k].value;
          out.push('U'); field(value); field(inPage.test(value) ? here + value : resolve(value));
        }
      }
    } finally {
      snapBase = null;
    }
    markRead(doc);
    return out.join('');
  };

  // Whether the document is still as the last whole read found it: the read as a load ends
  // then serves the writer's first read too, which on a large page is a second of reading.
  var lastRead = null;
  function markRead(doc) {
    if (lastRead) lastRead.obs.disconnect();
    var m = {doc: doc, url: doc.URL, base: doc.baseURI, changed: false};
    m.obs = new MutationObserver(function () { m.changed = true; m.obs.disconnect(); });
    m.obs.observe(doc, {subtree: true, childList: true, attributes: true, characterData: true});
    lastRead = m;
  }
  ed.sourceUnchanged = function (d) {
    var doc = d || document, m = lastRead;
    return !!m && m.doc === doc && !m.changed && m.obs.takeRecords().length === 0 &&
      doc.URL === m.url && doc.baseURI === m.base;
  };

  ed.documentHtml = function (d) {
    var doc = d || document;
    var s = '';
    for (var i = 0; i < doc.childNodes.length; i++) {
      var n = doc.childNodes[i];
      if (n.nodeType === 10) s += doctypeText(n) + '\n';
      else if (n.nodeType === 8) s += '<!--' + n.data + '-->\n';
      else if (n.nodeType === 1) s += n.outerHTML;
    }
    return s;
  };

  // A page as the engine would hold it, parsed beside the document without replacing it: no
  // layout, no style and no loads, which on a large page are most of a load's time. The
  // readers above take it in place of the document.
  // A large document's markup is handed over in slices: the engine gives a script's answer to
  // the window's thread whole. A slice never ends between the two halves of a surrogate pair,
  // which would each come over as U+FFFD.
  ed.held = null;
  ed.hold = function (text, most) {
    if (typeof text !== 'string' || text.length <= most) return text;
    ed.held = text;
    return text.length;
  };
  function boundIn(text, at) {
    if (at >= text.length) return text.length;
    var c = text.charCodeAt(at - 1);
    return c >= 0xD800 && c <= 0xDBFF ? at - 1 : at;
  }
  // Slice number k: its bounds need no earlier slice, so the next few may be asked for ahead.
  ed.heldPart = function (k, most) {
    if (ed.held === null) return null;
    return ed.held.substring(boundIn(ed.held, k * most), boundIn(ed.held, (k + 1) * most));
  };

  // The whole read of a load the control reads as it ends, made as the parser ends and sent
  // unasked, in slices: a read asked for once the load has ended waits until the engine has laid
  // the page out, seconds on a large page. Each slice names the load, its number, the count and
  // its own length, so that the control takes only a whole text of the load it waits for.
  ed.sendSource = function (id, most) {
    var text = ed.sourceText(document), count = Math.max(1, Math.ceil(text.length / most));
    for (var k = 0; k < count; k++) {
      var part = text.substring(boundIn(text, k * most), boundIn(text, (k + 1) * most));
      console.log(TOKEN + '#' + id + ':' + k + ':' + count + ':' + part.length + ':' + part);
    }
  };

  // A large text comes in the other way in slices too: the engine takes in one script carrying
  // a whole page far more slowly than the same text in slices.
  ed.given = [];
  ed.give = function (part) { ed.given.push(part); return true; };
  ed.taken = function () { var t = ed.given.join(''); ed.given = []; return t; };

  // A text that did not come over whole (its slices cut short by a new document) is refused:
  // parsed, it would give a page without its body. A reader asks for the parsed page by
  // inertDoc(), which fails rather than read the editor's own document in its place.
  ed.inert = null;
  ed.parseInert = function (html, length) {
    ed.inert = null;
    if (typeof html !== 'string' || html.length !== length) return false;
    ed.inert = new DOMParser().parseFromString(html, 'text/html');
    return true;
  };
  ed.inertDoc = function () {
    if (!ed.inert) throw new Error('no parsed page');
    return ed.inert;
  };

  // Replaces the document's content in place: URL and base stay, nothing navigates.
  ed.setSource = function (html) {
    var d = new DOMParser().parseFromString(html, 'text/html');
    var root = document.importNode(d.documentElement, true);
    if (document.doctype) document.doctype.remove();
    while (document.firstChild) document.removeChild(document.firstChild);
    for (var i = 0; i < d.childNodes.length; i++) {
      var n = d.childNodes[i];
      if (n.nodeType === 10) document.appendChild(document.implementation.createDocumentType(n.name, n.publicId, n.systemId));
      else if (n.nodeType === 8) document.appendChild(document.createComment(n.data));
      else if (n.nodeType === 1) document.appendChild(root);
    }
    if (!document.documentElement) document.appendChild(root);
    ed.attach();
    return true;
  };

  ed.sheet = null;
  ed.setSheet = function (css) {
    try {
      if (!ed.sheet) ed.sheet = new CSSStyleSheet();
      ed.sheet.replaceSync(css);
      var list = (document.adoptedStyleSheets || []).filter(function (s) { return s !== ed.sheet; });
      if (css) list.push(ed.sheet);
      document.adoptedStyleSheets = list;
      return true;
    } catch (e) { return false; }
  };

  ed.setMode = function (edit, divDefault) {
    ed.edit = edit;
    document.designMode = edit ? 'on' : 'off';
    try { document.execCommand('defaultParagraphSeparator', false, divDefault ? 'div' : 'p'); } catch (e) {}
    ed.observe();
    return document.designMode;
  };

  ed.observe = function () {
    if (ed.observer) ed.observer.disconnect();
    ed.observer = null;
    if (!ed.edit) return;
    // Not while the parser builds the document: a large page would queue a record for every
    // node it inserts, and no change before the load ends is the user's.
    if (document.readyState === 'loading') {
      if (!ed.waitingForLoad) {
        ed.waitingForLoad = true;
        document.addEventListener('DOMContentLoaded', function () { ed.waitingForLoad = false; ed.observe(); });
      }
      return;
    }
    // Reported straight from the observer, which already batches a burst: with the page's own
    // scripting off, timers in this world never run, and a queued report was never sent.
    ed.observer = new MutationObserver(function () { post('change'); });
    ed.observer.observe(document, {subtree: true, childList: true, characterData: true, attributes: true});
  };

  // Sent where it happens, as the change report is (timers never run here); the control
  // folds a burst into one display change.
  function display() { post('display'); }
  function click(ev) { post(ev.type); }
  function drop(ev) { ev.preventDefault(); }
  function menu(ev) { ev.preventDefault(); post('contextmenu', {x: ev.clientX, y: ev.clientY}); }

  // Document listeners go with document.open, so they are (re)attached after every write.
  ed.attach = function () {
    var h = ed.handlers || (ed.handlers = {display: display, click: click, drop: drop, menu: menu});
    document.removeEventListener('selectionchange', h.display);
    document.removeEventListener('input', h.display, true);
    document.removeEventListener('click', h.click, true);
    document.removeEventListener('dblclick', h.click, true);
    document.removeEventListener('paste', h.click, true);
    document.removeEventListener('drop', h.drop, true);
    document.removeEventListener('dragover', h.drop, true);
    document.removeEventListener('contextmenu', h.menu, true);
    document.addEventListener('selectionchange', h.display);
    document.addEventListener('input', h.display, true);
    document.addEventListener('click', h.click, true);
    document.addEventListener('dblclick', h.click, true);
    document.addEventListener('paste', h.click, true);
    document.addEventListener('drop', h.drop, true);
    document.addEventListener('dragover', h.drop, true);
    document.addEventListener('contextmenu', h.menu, true);
    ed.observe();
  };

  ed.post = post;
  ed.snap = snap;
  window.__vkEdit = ed;
  ed.attach();
  if (document.readyState !== 'loading') post('ready');
  else document.addEventListener('DOMContentLoaded', function () { post('ready'); });
})
