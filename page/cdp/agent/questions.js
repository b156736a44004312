// Part of the player's agent in the page (see agent.js, which takes it in where it names it):
// the standing questions: the player's questions kept, asked again when the document changes
// in a way that can touch them, and the answers that changed reported.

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
