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

  // ---- names and values -----------------------------------------------------------------------
  // Names resolve ignoring letter case. The few members that only the old browser had map to
  // their standard counterparts.
  const resolvedByProto = new Map();
  const aliasFor = (obj, lower) => {
    if (lower === 'parentwindow' && isDocument(obj)) return 'defaultView';
    if (lower === 'document' && isNode(obj) && !isDocument(obj)) return 'ownerDocument';
    if (lower === 'frames' && isDocument(obj)) return '\u0000frames';
    return null;
  };
  const ownKey = (obj, lower) => {
    let keys;
    try { keys = Object.getOwnPropertyNames(obj); } catch (e) { return null; }
    for (const key of keys) if (lowerAscii(key) === lower) return key;
    return null;
  };
  const resolve = (obj, name) => {
    if (obj === null || obj === undefined) return null;
    const lower = lowerAscii(String(name));
    const alias = aliasFor(obj, lower);
    if (alias) return alias;
    try { if (name in Object(obj)) return name; } catch (e) { return null; }
    if (!isNode(obj)) {
      // Other objects may carry members of their own anywhere: searched whole each time.
      try {
        for (let o = obj; o; o = Object.getPrototypeOf(o)) {
          const key = ownKey(o, lower);
          if (key !== null) return key;
        }
      } catch (e) {}
      return null;
    }
    // Elements of one kind share their members through their prototype: looked up once per
    // prototype. (Members a page script gave an element live in the page's world; see
    // pageMember.)
    let proto = null;
    try { proto = Object.getPrototypeOf(obj); } catch (e) { return null; }
    let table = resolvedByProto.get(proto);
    if (table && table.has(lower)) return table.get(lower);
    let found = null;
    try {
      for (let o = proto; o && found === null; o = Object.getPrototypeOf(o)) found = ownKey(o, lower);
    } catch (e) {}
    if (!table) { table = new Map(); resolvedByProto.set(proto, table); }
    table.set(lower, found);
    return found;
  };

  // How a read's answer can change, from the least to the most: never; with the element's own
  // attributes; with anything inside it; with anything that changes how it is laid out; or
  // without any change of the document at all (form state, scroll positions, a member a page
  // script set, any member of a document or window). Only the last must be read live.
  const NEVER = 0, ATTRIBUTES = 1, SUBTREE = 2, RENDERING = 3, VOLATILE = 4;
  const dependencyByName = new Map([
    ['tagname', NEVER], ['nodename', NEVER], ['localname', NEVER],
    ['classname', ATTRIBUTES], ['id', ATTRIBUTES], ['title', ATTRIBUTES], ['src', ATTRIBUTES],
    ['href', ATTRIBUTES], ['name', ATTRIBUTES], ['alt', ATTRIBUTES], ['rel', ATTRIBUTES],
    ['type', ATTRIBUTES],
    ['textcontent', SUBTREE], ['innerhtml', SUBTREE], ['outerhtml', SUBTREE], ['text', SUBTREE],
    ['innertext', RENDERING], ['outertext', RENDERING],
  ]);
  const dependencyOf = (obj, key) => {
    if (key === null || !isNode(obj) || obj.nodeType !== 1) return VOLATILE;
    const d = dependencyByName.get(lowerAscii(key));
    if (d === undefined) return VOLATILE;
    // The text of a form field is its value.
    return d === RENDERING && (obj.localName === 'textarea' || obj.localName === 'input') ? VOLATILE : d;
  };
  // Set by every read: how its answer can change.
  let lastDependency = NEVER;

  // Members a page script gave an element live in the page's own world, which this one cannot
  // see. The page's world is asked through a pair of events whose names only the player's
  // scripts know (see the page bridge); an element outside its document cannot be asked.
  const ASK = 'lanqi-ask-' + token;
  const ANSWER = 'lanqi-answer-' + token;
  const answering = new WeakSet();
  let answered = null;
  const onAnswer = (e) => {
    answered = e.detail;
    e.stopImmediatePropagation();
  };
  const pageMember = (el, lower) => {
    if (!isNode(el) || el.nodeType !== 1) return null;
    try {
      const doc = el.ownerDocument;
      if (!answering.has(doc)) {
        answering.add(doc);
        doc.addEventListener(ANSWER, onAnswer, true);
      }
      answered = null;
      el.dispatchEvent(new CustomEvent(ASK, {detail: lower}));
    } catch (e) {
      return null;
    }
    return typeof answered === 'string' ? well(answered) : null;
  };

  const framesOf = (doc) => { try { return doc.defaultView || null; } catch (e) { return null; } };
  const getRaw = (obj, name) => {
    // A text area renders no text of its own here; its text is its value, as the old browser
    // read it.
    if (isNode(obj) && obj.localName === 'textarea' && lowerAscii(String(name)) === 'innertext') {
      lastDependency = VOLATILE;
      return obj.value;
    }
    lastDependency = VOLATILE;
    const key = resolve(obj, name);
    if (key === null) {
      const member = pageMember(obj, lowerAscii(String(name)));
      if (member === null) throw new Error('no member ' + name);
      return member;
    }
    lastDependency = dependencyOf(obj, key);
    if (key === '\u0000frames') return framesOf(obj);
    return obj[key];
  };
  const numText = (n) => String(n);
  const toText = (v) => {
    if (v === null || v === undefined) return '';
    switch (typeof v) {
      case 'string': return well(v);
      case 'number': return numText(v);
      case 'boolean': return v ? '-1' : '0';
      case 'bigint': return String(v);
      case 'object':
        if (tagOf(v) === '[object Location]') return well(v.href);
        if (tagOf(v) === '[object SVGAnimatedString]') return well(String(v.baseVal));
        if (tagOf(v) === '[object DOMTokenList]') return well(v.value);
        return '';
      default: return '';
    }
  };
  const toNumber = (v) => {
    if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
    if (typeof v === 'boolean') return v ? -1 : 0;
    if (typeof v === 'string') { const n = Number(v); return v.trim() !== '' && Number.isFinite(n) ? n : 0; }
    return 0;
  };
  const ok = (v) => ({v});
  const fail = (e) => ({e: well(String(e && e.message !== undefined ? e.message : e))});

  // A written text takes the type of the value it replaces, as a late-bound write converted it.
  const coerce = (current, value) => {
    if (typeof current === 'boolean') {
      if (typeof value === 'boolean') return value;
      if (typeof value === 'number') return value !== 0;
      const s = lowerAscii(String(value).trim());
      if (s === 'true') return true;
      if (s === 'false' || s === '') return false;
      const n = Number(s);
      return Number.isFinite(n) ? n !== 0 : true;
    }
    if (typeof current === 'number' && typeof value === 'string') {
      const n = Number(value);
      if (value.trim() === '' || !Number.isFinite(n)) throw new Error('not a number: ' + value);
      return n;
    }
    return value;
  };
  const setRaw = (obj, name, value) => {
    const key = resolve(obj, name);
    if (key === null || key === '\u0000frames') throw new Error('no member ' + name);
    obj[key] = coerce(obj[key], value);
  };
  const callRaw = (obj, name, args) => {
    const key = resolve(obj, name);
    if (key === null) throw new Error('no member ' + name);
    const fn = obj[key];
    if (typeof fn !== 'function') throw new Error(name + ' is not a method');
    return fn.apply(obj, args);
  };
  const isObject = (v) => v !== null && v !== undefined &&
                         (typeof v === 'object' || typeof v === 'function' || typeof v === 'undefined');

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
  const readText = (el, name) => {
    try { return toText(getRaw(el, name)); } catch (e) { lastDependency = VOLATILE; return ''; }
  };
  // Reads one property of many elements: the name is resolved once per kind of element, which
  // is what makes a walk over thousands of elements cheap.
  const reader = (name) => {
    const lower = lowerAscii(String(name));
    if (lower === 'innertext' || lower === 'parentwindow' || lower === 'document' || lower === 'frames') {
      return (el) => readText(el, name);
    }
    const keys = new Map();
    return (el) => {
      if (!isNode(el)) return readText(el, name);
      try {
        const proto = Object.getPrototypeOf(el);
        let entry = keys.get(proto);
        if (entry === undefined) {
          const key = resolve(el, name);
          entry = [key, dependencyOf(el, key)];
          keys.set(proto, entry);
        }
        lastDependency = entry[1];
        if (entry[0] === null) {
          const member = pageMember(el, lower);
          return member === null ? '' : member;
        }
        const v = el[entry[0]];
        return typeof v === 'string' ? well(v) : toText(v);
      } catch (e) {
        lastDependency = VOLATILE;
        return '';
      }
    };
  };
  // The list position of the ordinal-th element whose property (lower-cased) contains or equals
  // the value, or -1; and how that answer can change.
  const walk = (list, read, value, partial, ordinal) => {
    let count = 0;
    let dependency = NEVER;
    for (let i = 0; i < list.length; ++i) {
      const t = lowerAscii(read(list[i]));
      if (lastDependency > dependency) dependency = lastDependency;
      if (partial ? t.includes(value) : t === value) {
        if (count >= ordinal) return [i, dependency];
        ++count;
      }
    }
    return [-1, dependency];
  };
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

  // ---- standing questions ---------------------------------------------------------------------
  // The player's questions stay here as watches after they were answered. When the document
  // changes, the agent asks again only those that the change can touch, and tells the player
  // only the answers that changed: a page that changes all the time costs the player nothing
  // while what it reads stays the same. A question whose answer can change without any change of
  // the document is never kept: the player asks it each time.
  const watches = new Map();
  // Reports go out with every answer until the player acknowledges them: an answer that arrives
  // after its caller gave up is lost, and a report in it must not be.
  let unacknowledged = [];
  let seq = 0;
  const report = (id, kind, data) => { unacknowledged.push([id, ++seq, kind, data]); };
  const acknowledge = (upTo) => {
    if (typeof upTo === 'number' && unacknowledged.length && unacknowledged[0][1] <= upTo) {
      unacknowledged = unacknowledged.filter((u) => u[1] > upTo);
    }
  };
  const forget = (id) => { watches.delete(id); report(id, 'x', 0); };

  // Where each element stands in a list (its first place; a frame's elements can be listed
  // twice). Lists never change, so this is made once per list.
  const places = new WeakMap();
  const placesOf = (list) => {
    let map = places.get(list);
    if (!map) {
      map = new Map();
      for (let i = 0; i < list.length; ++i) if (list[i] && !map.has(list[i])) map.set(list[i], i);
      places.set(list, map);
    }
    return map;
  };
  // The entries of a list that are in a set of nodes.
  const entriesIn = (list, nodes) => {
    const out = [];
    if (nodes.size < list.length) {
      const map = placesOf(list);
      for (const n of nodes) { const i = map.get(n); if (i !== undefined) out.push(i); }
      out.sort((a, b) => a - b);
    } else {
      for (let i = 0; i < list.length; ++i) if (nodes.has(list[i])) out.push(i);
    }
    return out;
  };
  const everyEntry = (list) => Array.from(list, (_, i) => i);

  // What a batch of changes touched. Writing an attribute or a text again with the value it
  // already has (busy pages do that all the time) is no change. Style sheets and the base
  // address reach across the whole tree; how selectors reach across it otherwise (siblings,
  // :has) is not followed.
  const GLOBAL = new Set(['style', 'link', 'base']);
  const reachesEverything = (n) => n !== null && n.nodeType === 1 &&
      (GLOBAL.has(n.localName) || (n.firstElementChild !== null && n.querySelector('style,link,base') !== null));
  // Sorting a record out costs little next to what the page spent making it; beyond this many in
  // one batch everything counts as touched.
  const MANY_RECORDS = 50000;
  const summarize = (records, layout) => {
    const c = {
      any: layout, all: false, layout, base: false, structure: false, names: false, removed: false,
      attributes: new Set(),  // elements whose attributes changed
      touched: new Set(),     // every node that holds (or is) something that changed
    };
    if (records.length > MANY_RECORDS) {
      c.any = c.all = c.layout = c.base = c.structure = c.names = c.removed = true;
      return c;
    }
    const touch = (n) => {
      for (let guard = 0; n && guard < ANCESTORS && !c.touched.has(n); ++guard, n = n.parentNode) c.touched.add(n);
    };
    for (const r of records) {
      const t = r.target;
      if (r.type === 'attributes') {
        let now = null;
        try {
          now = r.attributeNamespace ? t.getAttributeNS(r.attributeNamespace, r.attributeName)
                                     : t.getAttribute(r.attributeName);
        } catch (e) {}
        if (now === r.oldValue) continue;
        c.attributes.add(t);
        touch(t);
        if (r.attributeName === 'id' || r.attributeName === 'name') c.names = true;
        if (GLOBAL.has(t.localName)) c.layout = true;
        if (t.localName === 'base') c.base = true;
      } else if (r.type === 'characterData') {
        if (t.data === r.oldValue) continue;
        touch(t);
        if (t.parentNode && t.parentNode.localName === 'style') c.layout = true;
      } else {
        touch(t);
        c.structure = true;
        if (GLOBAL.has(t.localName)) c.layout = true;
        for (const n of r.addedNodes) {
          if (reachesEverything(n)) { c.layout = true; c.base = true; }
          if (n.nodeType === 1) watchFramesIn(n);
        }
        for (const n of r.removedNodes) {
          if (reachesEverything(n)) { c.layout = true; c.base = true; }
          if (n.nodeType === 1) c.removed = true;
        }
      }
      c.any = true;
    }
    return c;
  };

  // The work of asking again after one batch of changes is bounded: a question that would go
  // beyond it is dropped, and the player asks it again (one round trip) when it needs it.
  const READS_PER_BATCH = 20000;
  // What a lookup by id or name counts as, in reads.
  const NAMED_LOOKUP_COST = 64;
  let readsLeft = 0;
  const spend = (n) => (readsLeft -= n) >= 0;

  // Which entries of a list the changes can have touched, for a read with that dependency. How an
  // element is laid out follows the attributes of the element and of its ancestors (classes,
  // styles, hidden), besides style sheets.
  const touchedEntries = (list, dependency, c) => {
    if (dependency === NEVER) return [];
    if (c.all) return everyEntry(list);
    if (dependency === ATTRIBUTES) return c.base ? everyEntry(list) : entriesIn(list, c.attributes);
    if (dependency === SUBTREE || !c.attributes.size) {
      return c.layout && dependency === RENDERING ? everyEntry(list) : entriesIn(list, c.touched);
    }
    if (c.layout) return everyEntry(list);
    const out = [];
    for (let i = 0; i < list.length; ++i) {
      let hit = c.touched.has(list[i]);
      for (let n = list[i] ? list[i].parentNode : null, guard = 0; !hit && n && guard < ANCESTORS;
           ++guard, n = n.parentNode) {
        hit = c.attributes.has(n);
      }
      if (hit) out.push(i);
    }
    return out;
  };

  const KINDS = {
    // One property of one element.
    text: (id, w, c) => {
      if (touchedEntries([w.el], w.dependency, c).length === 0) return;
      if (!spend(1)) return forget(id);
      const v = readText(w.el, w.name);
      if (lastDependency === VOLATILE) return forget(id);
      if (v !== w.text) {
        w.text = v;
        report(id, 'v', v);
      }
    },
    // One property of every entry of a list.
    texts: (id, w, c) => {
      const entries = touchedEntries(w.list, w.dependency, c);
      if (entries.length === 0) return;
      if (!spend(entries.length)) return forget(id);
      const diff = [];
      for (const i of entries) {
        const v = w.read(w.list[i]);
        if (lastDependency === VOLATILE) return forget(id);
        if (v !== w.texts[i]) {
          w.texts[i] = v;
          diff.push([i, v]);
        }
      }
      if (diff.length) report(id, 'd', diff);
    },
    // The list position of a match.
    match: (id, w, c) => {
      // A text or markup match reads big texts (the root's, the body's), and anything changes
      // them: asked again when the player needs it.
      if (w.dependency >= SUBTREE) return c.any ? forget(id) : undefined;
      const entries = touchedEntries(w.list, w.dependency, c);
      // Only a change before the found element (or of it) can move the answer.
      if (entries.length === 0 || (w.index >= 0 && entries[0] > w.index)) return;
      if (!spend(w.list.length)) return forget(id);
      const [index, dependency] = walk(w.list, w.read, w.value, w.partial, w.ordinal);
      if (dependency >= SUBTREE) return forget(id);
      keepInSight(w);
      if (dependency > w.dependency) w.dependency = dependency;
      if (index !== w.index) {
        w.index = index;
        report(id, 'v', index);
      }
    },
    // The elements of a tag inside an element: when they change, the player makes a new list.
    tags: (id, w, c) => {
      if (!c.all && !(c.structure && c.touched.has(w.el))) return;
      if (!spend(w.items.length)) return forget(id);
      let now;
      try { now = w.el.getElementsByTagName(w.tag); } catch (e) { return forget(id); }
      if (now.length !== w.items.length) return forget(id);
      for (let i = 0; i < now.length; ++i) if (now[i] !== w.items[i]) return forget(id);
    },
    // The element the fast id/name lookup finds.
    named: (id, w, c) => {
      if (!c.all && !c.structure && !c.names) return;
      if (!spend(NAMED_LOOKUP_COST)) return forget(id);
      if (named(w.list, w.value, w.ordinal) !== w.found) forget(id);
    },
  };

  const observer = new MutationObserver((records) => {
    absorb(records, false, true);
    flush();
  });
  const OBSERVE = {subtree: true, childList: true, attributes: true, characterData: true,
                   attributeOldValue: true, characterDataOldValue: true};
  // What to watch: this document, the frames' it can reach, and the trees that elements the
  // player asks about were taken out into. Nothing is observed while the player keeps no
  // question, so a page nobody reads costs nothing here.
  const known = new WeakSet();
  let roots = [];
  // Dead trees are pruned when the roots reach twice what was left alive last time, and never
  // below this many.
  const PRUNE_AT_LEAST = 1024;
  let pruneAt = PRUNE_AT_LEAST;
  const addRoot = (root) => {
    roots.push(new WeakRef(root));
    // Trees the page let go of are gone from here too, now and then.
    if (roots.length >= pruneAt) {
      roots = roots.filter((r) => r.deref() !== undefined);
      pruneAt = Math.max(PRUNE_AT_LEAST, 2 * roots.length);
    }
  };
  let observing = false;
  const observe = (root) => { try { observer.observe(root, OBSERVE); } catch (e) {} };
  const startObserving = () => {
    if (observing) return;
    observing = true;
    for (const ref of roots) { const r = ref.deref(); if (r) observe(r); }
  };
  // An element out of its document is out of the document's observation (the page may change it
  // there and put it back): its own tree is observed too.
  const inSight = new WeakSet();
  const elementsOf = (w) => {
    if (w.kind === 'texts') return w.list;
    if (w.kind === 'match') return w.index >= 0 ? w.list.slice(0, w.index + 1) : w.list;
    return [w.kind === 'named' ? w.found : w.el];
  };
  const keepInSight = (w) => {
    for (const el of elementsOf(w)) {
      if (!el || el.nodeType !== 1 || el.isConnected) continue;
      let root = el;
      for (let guard = 0; root.parentNode && guard < ANCESTORS; ++guard) root = root.parentNode;
      if (inSight.has(root)) continue;
      inSight.add(root);
      addRoot(root);
      if (observing) observe(root);
    }
  };
  const stopObserving = () => {
    if (!observing || watches.size) return;
    observing = false;
    observer.disconnect();
  };
  // `early`: send the answers that need no layout before working out the others (between calls;
  // during a call everything travels with its answer).
  const absorb = (records, layout, early) => {
    if (!watches.size || !(records.length || layout)) return;
    const c = summarize(records, layout);
    if (!c.any) return;
    readsLeft = READS_PER_BATCH;
    // Answers that need a layout of the page come last: the others are on their way first.
    const pass = (laidOut) => {
      for (const [id, w] of watches) {
        if ((w.dependency === RENDERING) !== laidOut) continue;
        try { KINDS[w.kind](id, w, c); } catch (e) { forget(id); }
      }
    };
    pass(false);
    if (early) flush();
    pass(true);
    if (c.removed) for (const w of watches.values()) keepInSight(w);
    stopObserving();
  };
  // The player keeps calls waiting for reports (see wait): answering one sends the reports at
  // once, where an event would wait in the browser's queue for a later flush. It keeps two, so
  // that the reports that needed a layout need not wait for the next call to come in.
  const waiters = [];
  const WAITERS = 2;
  const flush = () => {
    if (unacknowledged.length && waiters.length) waiters.shift()(unacknowledged.slice());
  };
  const watchFramesIn = (root) => {
    try {
      const frames = root.localName === 'iframe' || root.localName === 'frame'
          ? [root] : root.querySelectorAll ? root.querySelectorAll('iframe,frame') : [];
      for (const f of frames) {
        try { if (f.contentDocument) watchDocument(f.contentDocument); } catch (e) {}
      }
    } catch (e) {}
  };
  const onLoad = (e) => {
    const t = e.target;
    if (!t || t.nodeType !== 1) return;
    if (t.localName === 'iframe' || t.localName === 'frame') watchFramesIn(t);
    // A style sheet that arrives can change what the text of any element reads.
    if (t.localName === 'link' || t.localName === 'style') {
      absorb([], true, true);
      flush();
    }
  };
  const watchDocument = (doc) => {
    if (!doc || known.has(doc)) return;
    known.add(doc);
    addRoot(doc);
    try { doc.addEventListener('load', onLoad, true); } catch (e) {}
    if (observing) observe(doc);
    watchFramesIn(doc);
  };
  if (isTop) watchDocument(document);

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
