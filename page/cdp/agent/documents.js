// Part of the player's agent in the page (see agent.js, which takes it in where it names it):
// the documents of frames and the elements in them.

  // ---- documents, frames and elements -----------------------------------------------------------
  const frameDocument = (item) => {
    try { const d = item.contentDocument; if (d) return d; } catch (e) {}
    try { const d = item.document; if (d && isDocument(d)) return d; } catch (e) {}
    return null;
  };
  const frameItems = (doc) => {
    const out = [];
    let w = null;
    try { w = isWindowLike(doc) ? doc : doc.defaultView; } catch (e) {}
    if (!w) return out;
    let n = 0;
    try { n = w.length >>> 0; } catch (e) {}
    for (let i = 0; i < n; ++i) {
      try { const it = w[i]; if (it) out.push(it); } catch (e) {}
    }
    return out;
  };
  // Post-order: a frame's inner frames come before the frame itself.
  const collectFrameDocuments = (doc, out) => {
    for (const item of frameItems(doc)) {
      let cand = item;
      try { const cw = item.contentWindow; if (cw) cand = cw; } catch (e) {}
      const fd = frameDocument(cand);
      if (fd) cand = fd;
      if (out.length > FRAME_DOCUMENTS) return;
      collectFrameDocuments(cand, out);
      out.push(cand);
    }
  };
  const collectDocumentElements = (doc, tag, out, depth) => {
    if (depth > FRAMES_DOWN) return;
    let coll = null;
    try { coll = doc.getElementsByTagName(tag); } catch (e) {}
    if (coll !== null && coll !== undefined) {
      const n = coll.length >>> 0;
      for (let i = 0; i < n; ++i) out.push(coll[i]);
    }
    for (const item of frameItems(doc)) {
      let d = null;
      try { d = item.document; } catch (e) {}
      if (d) collectDocumentElements(d, tag, out, depth + 1);
    }
  };
  const NAMED = new Set(['a', 'button', 'embed', 'form', 'frame', 'frameset', 'iframe', 'img',
                         'input', 'map', 'meta', 'object', 'select', 'textarea']);
  // An element of the documents by its id or name, through their collections.
  const named = (colls, value, ordinal) => {
    for (const c of colls) {
      // document.all compares equal to undefined and is falsy: only strict tests work here.
      if (c === null || c === undefined) continue;
      let found = null;
      try {
        if (tagOf(c) === '[object HTMLAllCollection]') {
          found = c.namedItem(value);
        } else {
          const hits = [];
          for (let i = 0; i < c.length; ++i) {
            const el = c[i];
            if (el.id === value || (NAMED.has(el.localName) && el.getAttribute('name') === value)) hits.push(el);
          }
          found = hits.length === 0 ? null : hits.length === 1 ? hits[0] : hits;
        }
      } catch (e) { found = null; }
      if (!found) continue;
      if (isNode(found)) return found;
      // Several elements share the name: the ordinal picks one; an ordinal beyond them finds
      // nothing here.
      return found[ordinal] || null;
    }
    return null;
  };
