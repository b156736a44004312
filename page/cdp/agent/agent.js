// The player's agent in the page (see page/cdp/PageAgent.h). It runs in the player's isolated
// world of every document, called with the token that names the events of the page bridge.
((token) => {
  if (globalThis.__lanqi) return;
  const isTop = (() => { try { return window === window.top; } catch (e) { return false; } })();

  // Bounds on the walks a page's shape decides, so that no page can keep the agent walking: up
  // an element's ancestors, up its offset parents, down and up nested frames, across the
  // documents of frames.
  const ANCESTORS = 4096;
  const OFFSET_PARENTS = 10000;
  const FRAMES_DOWN = 32;
  const FRAMES_UP = 64;
  const FRAME_DOCUMENTS = 10000;

  // Letter case: only A to Z are folded, as everywhere in the player.
  const upper = /[A-Z]/;
  const lowerAscii = (s) => (upper.test(s) ? s.replace(/[A-Z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 32)) : s);
  const well = (s) => (typeof s.isWellFormed !== 'function' || s.isWellFormed() ? s : s.toWellFormed());
  const tagOf = (o) => Object.prototype.toString.call(o);
  const isNode = (o) => o !== null && typeof o === 'object' && typeof o.nodeType === 'number' &&
                        typeof o.nodeName === 'string';
  const isDocument = (o) => isNode(o) && o.nodeType === 9;
  const isWindowLike = (o) => { try { return o !== null && o === o.window; } catch (e) { return false; } };

  // The agent's other parts, one file for each job, are taken in here as the program is built
  // (EmbedScripts.cmake): they share this function's scope, in this order.
  // lanqi-include names.js
  // lanqi-include documents.js
  // lanqi-include questions.js

  // The page bridge tells when the page asks for an animation frame; the player gives frames
  // (page/cdp/FramePacer.h) through the binding it made in this world, where the browser draws
  // none on its own. Elsewhere there is no binding, and frames come anyway.
  window.addEventListener('lanqi-frame-' + token, () => {
    try { globalThis.__lanqiFrame(''); } catch (e) {}
  }, true);

  const agent = {
    // Reads that the player may keep return {v, q}: the answer and the question, to keep asking.
    text(o, name) {
      const v = toText(getRaw(o, name));
      return {v, q: {kind: 'text', el: o, name, text: v, dependency: lastDependency}};
    },
    number(o, name) { return ok(toNumber(getRaw(o, name))); },
    bool(o, name) { const v = getRaw(o, name); return ok(typeof v === 'boolean' ? v : toNumber(v) !== 0); },
    object(o, name) { const v = getRaw(o, name); return isObject(v) ? [v] : []; },
    set(o, name, value) { setRaw(o, name, value); return ok(true); },
    call(o, name, ...args) { const r = callRaw(o, name, args); return ok(isObject(r) ? true : r === undefined ? null : r); },
    callObject(o, name, ...args) { const r = callRaw(o, name, args); return isObject(r) ? [r] : []; },
    has(o, name) { return ok(resolve(o, name) !== null); },
    // One property of every entry of a list, in one call; texts beyond `budget` characters in
    // total are left out (null) and read one by one if anyone asks.
    textAll(list, name, budget) {
      const out = [];
      const read = reader(name);
      let used = 0;
      let dependency = NEVER;
      for (let i = 0; i < list.length; ++i) {
        const t = read(list[i]);
        if (lastDependency > dependency) dependency = lastDependency;
        used += t.length;
        out.push(used > budget ? null : t);
      }
      const whole = used <= budget;
      return {v: out, q: whole ? {kind: 'texts', list, read, texts: out.slice(), dependency} : null};
    },
    self(o) { return [o]; },
    // What the agent holds, for tests that make sure nothing piles up: [lists, questions kept,
    // reports not yet acknowledged, waiting calls].
    census() { return ok([lists.size, watches.size, unacknowledged.length, waiters.length]); },
    documents(doc) { const out = [doc]; collectFrameDocuments(doc, out); return out; },
    frameDocuments(doc) { const out = []; collectFrameDocuments(doc, out); return out; },
    frameItems(doc) { return frameItems(doc); },
    frameDocument(item) {
      let cand = item;
      try { const cw = item.contentWindow; if (cw) cand = cw; } catch (e) {}
      const fd = frameDocument(cand);
      return fd ? [fd] : [];
    },
    documentsContain(doc, text) {
      const docs = [doc];
      collectFrameDocuments(doc, docs);
      for (const d of docs) {
        try { if (d.documentElement && d.documentElement.outerHTML.includes(text)) return ok(true); } catch (e) {}
      }
      return ok(false);
    },
    elementsOfAllDocuments(doc, tag) {
      const docs = [doc];
      collectFrameDocuments(doc, docs);
      const out = [];
      for (const d of docs) collectDocumentElements(d, tag || '*', out, 0);
      return out;
    },
    collectionsOfAllDocuments(doc, tag) {
      const docs = [doc];
      collectFrameDocuments(doc, docs);
      return docs.map((d) => {
        try { return tag === '*' ? d.all : d.getElementsByTagName(tag); } catch (e) { return null; }
      });
    },
    documentElements(doc, tag) { const out = []; collectDocumentElements(doc, tag || '*', out, 0); return out; },
    elementsByTag(docs, tag) {
      const out = [];
      for (const d of docs) collectDocumentElements(d, tag || '*', out, 0);
      return out;
    },
    collections(docs, tag) {
      return docs.map((d) => {
        try { return tag === '*' ? d.all : d.getElementsByTagName(tag); } catch (e) { return null; }
      });
    },
    tags(node, tag) {
      const items = Array.from(node.getElementsByTagName(String(tag)));
      return {list: items, q: {kind: 'tags', el: node, tag: String(tag), items, dependency: SUBTREE}};
    },
    elementsByName(doc, name) { return Array.from(doc.getElementsByName(String(name))); },
    elementById(doc, id) { const e = doc.getElementById(String(id)); return e ? [e] : []; },
    // The list position of the ordinal-th element whose property (lower-cased) contains or equals
    // the value, or -1.
    match(list, name, value, partial, ordinal) {
      const read = reader(name);
      const [index, dependency] = walk(list, read, value, partial, ordinal);
      return {v: index, q: {kind: 'match', list, read, value, partial, ordinal, index, dependency}};
    },
    countEqual(list, name, value) {
      let count = 0;
      const read = reader(name);
      for (let i = 0; i < list.length; ++i) if (lowerAscii(read(list[i])) === value) ++count;
      return ok(count);
    },
    // The fast id/name lookup over the cached collections of the document list.
    byIdOrName(colls, value, ordinal) {
      const found = named(colls, value, ordinal);
      return {list: found ? [found] : [], q: {kind: 'named', list: colls, value, ordinal, found, dependency: SUBTREE}};
    },
    pagePosition(el, name) {
      let sum = 0;
      for (let e = el, guard = 0; e && guard < OFFSET_PARENTS; ++guard) {
        sum += Math.trunc(toNumber(e[name]));
        e = e.offsetParent;
      }
      return ok(sum);
    },
    // The element's box in the coordinates of the top-level page, through the frames it is in.
    box(el) {
      const r = el.getBoundingClientRect();
      let x = r.left, y = r.top;
      let w = el.ownerDocument.defaultView;
      for (let guard = 0; w && w !== w.top && guard < FRAMES_UP; ++guard) {
        const fe = w.frameElement;
        if (!fe) return ok(null);
        const fr = fe.getBoundingClientRect();
        x += fr.left + fe.clientLeft;
        y += fr.top + fe.clientTop;
        w = w.parent;
      }
      if (!w) return ok(null);
      return ok([x + w.scrollX, y + w.scrollY, r.width, r.height]);
    },
    fireEvent(el, name) {
      let type = lowerAscii(String(name));
      if (type.startsWith('on')) type = type.slice(2);
      const init = {bubbles: true, cancelable: true, view: el.ownerDocument.defaultView};
      const W = el.ownerDocument.defaultView;
      let ev;
      if (/^(click|dblclick|mouse\w*|contextmenu)$/.test(type)) ev = new W.MouseEvent(type, init);
      else if (/^(key\w*)$/.test(type)) ev = new W.KeyboardEvent(type, init);
      else if (/^(focus|blur|focusin|focusout)$/.test(type)) ev = new W.FocusEvent(type, init);
      else ev = new W.Event(type, init);
      return ok(el.dispatchEvent(ev));
    },
    display(el, show) {
      if (show !== null) el.style.display = show ? 'block' : 'none';
      return ok(el.style.display === 'block');
    },
    hideScrollbars(doc) {
      const s = doc.createElement('style');
      s.textContent = 'html{overflow:hidden;}';
      (doc.head || doc.documentElement).appendChild(s);
      return ok(true);
    },
    // Wraps every occurrence of the text in the body (letters compared ignoring case) into a
    // marked element; colours go into the style object, never into markup.
    highlight(doc, text, colour, background, bold) {
      const body = doc.body;
      if (!body || !text) return ok(0);
      const needle = String(text).toLowerCase();
      const walker = doc.createTreeWalker(body, NodeFilter.SHOW_TEXT, {
        acceptNode: (n) => (n.parentNode && /^(script|style|textarea)$/i.test(n.parentNode.nodeName)
            ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
      });
      const nodes = [];
      for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
      let count = 0;
      for (let node of nodes) {
        for (;;) {
          const at = node.data.toLowerCase().indexOf(needle);
          if (at < 0) break;
          const hit = node.splitText(at);
          node = hit.splitText(needle.length);
          const mark = doc.createElement(bold ? 'b' : 'font');
          mark.style.color = '#' + colour;
          mark.style.backgroundColor = '#' + background;
          hit.parentNode.replaceChild(mark, hit);
          mark.appendChild(hit);
          ++count;
        }
      }
      return ok(count);
    },
  };

  // The lists the player refers to, by ids the player chooses: a call can then make a list and
  // return it by value, and releases travel with the next call.
  const lists = new Map();
  const release = (id) => {
    lists.delete(id);
    for (const [w, q] of watches) if (q.listId === id) watches.delete(w);
  };
  const run = (c, args) => {
    const method = c.m;
    const fn = Object.prototype.hasOwnProperty.call(agent, method) ? agent[method] : null;
    if (typeof fn !== 'function') return fail('no agent method ' + method);
    const list = lists.get(c.l);
    if (!list) return fail('the object is gone');
    let r;
    try {
      const o = c.i < 0 ? list : list[c.i];
      if (o === undefined || o === null) return fail('the object is gone');
      r = fn(o, ...args);
    } catch (e) {
      return fail(e);
    }
    const items = Array.isArray(r) ? r : r.list;
    const q = Array.isArray(r) ? null : r.q;
    let out = r;
    if (items) {
      if (!c.n) return fail('no list wanted');
      lists.set(c.n, items);
      out = {n: items.length};
    } else if (q !== undefined) {
      out = {v: r.v};
    }
    if (c.w && q && q.dependency < VOLATILE) {
      q.listId = c.l;
      watches.set(c.w, q);
      out.w = ++seq;
      startObserving();
      keepInSight(q);
    }
    return out;
  };
  Object.defineProperty(globalThis, '__lanqi', {value: Object.freeze({
    root(id) { lists.set(id, [document]); return id; },
    // c: {l: list id, i: entry (-1: the list), m: method, n: id for a list it makes, w: id to keep
    // the question under, r: ids released, x: questions to drop, a: reports acknowledged up to}.
    // Changes of the document since the last call are taken in first, and the reports not yet
    // acknowledged travel back with this call's answer.
    // A promise of the reports not yet acknowledged (up to sequence number `upTo`), as soon as
    // there are any. Beyond two waiting, the oldest is answered empty.
    wait(upTo) {
      acknowledge(upTo);
      if (unacknowledged.length) return Promise.resolve(unacknowledged.slice());
      while (waiters.length >= WAITERS) waiters.shift()([]);
      return new Promise((answer) => { waiters.push(answer); });
    },
    call(c, args) {
      acknowledge(c.a);
      absorb(observer.takeRecords(), false, false);
      if (Array.isArray(c.r)) for (const id of c.r) release(id);
      if (Array.isArray(c.x)) for (const id of c.x) watches.delete(id);
      const out = c.m ? run(c, args) : {v: null};
      absorb(observer.takeRecords(), false, false);
      stopObserving();
      if (unacknowledged.length) out.u = unacknowledged.slice();
      return out;
    },
  })});
})
