// A pane's click and double-click hook, called with its switches (click, dblclick, token).
// The listener lives in the program's own script world, so page scripts cannot see or replace
// it; it is installed once per document and reads its switches from one object that each
// (re)connection overwrites, and a reported click is cancelled so the handler decides.
(function (cfg) {
  var st = window.__vkDocSink || (window.__vkDocSink = {});
  st.click = cfg.click; st.dblclick = cfg.dblclick; st.token = cfg.token;
  if (st.installed) return;
  st.installed = true;
  function report(ev) {
    var s = window.__vkDocSink;
    if (!s[ev.type]) return;
    ev.preventDefault();
    var t = ev.target && ev.target.nodeType === 3 ? ev.target.parentElement : ev.target;
    var el = !!(t && t.closest);
    var a = el ? t.closest('a[href], area[href]') : null;
    console.log(s.token + JSON.stringify({type: ev.type, href: a ? String(a.href) : '', element: el,
                                          count: ev.detail || 0}));
  }
  window.addEventListener('click', report, true);
  window.addEventListener('dblclick', report, true);
})
