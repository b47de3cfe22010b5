// The links of a pane's document in one walk: an ordinary page gives its links; a frameset
// gives its frames' links in order, and a frame that cannot be read ends the walk of its
// frameset.
(function () {
  var out = [];
  function walk(doc) {
    if (!doc) return;
    var body;
    try { body = doc.body; } catch (e) { return; }
    if (!body) return;
    if (String(body.tagName).toUpperCase() === 'BODY') {
      var links = doc.links;
      for (var i = 0; i < links.length; ++i) out.push(String(links[i].href));
      return;
    }
    var frames = doc.defaultView ? doc.defaultView.frames : null;
    if (!frames) return;
    for (var k = 0; k < frames.length; ++k) {
      try { var d = frames[k].document; if (!d) throw 0; walk(d); } catch (e) { return; }
    }
  }
  walk(document);
  return out;
})()
