// Every frame of the opened document, depth first: its address, whether it could be read, its
// body's markup, and whether it is a frame of the top document, for the page's frame list.
(function () {
  var out = [];
  function walk(win, depth) {
    var frames;
    try { frames = win.frames; } catch (e) { return; }
    for (var i = 0; i < frames.length; ++i) {
      var f = frames[i], d = null;
      try { d = f.document; } catch (e) { d = null; }
      if (!d) { out.push({url: '', ok: false, body: '', top: depth === 0}); continue; }
      out.push({url: String(d.URL), ok: true, body: d.body ? String(d.body.innerHTML) : '', top: depth === 0});
      walk(f, depth + 1);
    }
  }
  walk(window, 0);
  return out;
})()
