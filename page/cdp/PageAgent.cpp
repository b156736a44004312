#include "page/cdp/PageAgent.h"

namespace page::cdp {

namespace {

const char* const kSource = R"JS(
(() => {
  if (globalThis.__lanqi) return;
  const isTop = (() => { try { return window === window.top; } catch (e) { return false; } })();

  // Letter case: only A to Z are folded, as everywhere in the player.
  const upper = /[A-Z]/;
  const lowerAscii = (s) => (upper.test(s) ? s.replace(/[A-Z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 32)) : s);
  const well = (s) => (typeof s.isWellFormed !== 'function' || s.isWellFormed() ? s : s.toWellFormed());
  const tagOf = (o) => Object.prototype.toString.call(o);
  const isNode = (o) => o !== null && typeof o === 'object' && typeof o.nodeType === 'number' &&
                        typeof o.nodeName === 'string';
  const isDocument = (o) => isNode(o) && o.nodeType === 9;
  const isWindowLike = (o) => { try { return o !== null && o === o.window; } catch (e) { return false; } };

  // ---- change reports -------------------------------------------------------------------------
  // One report per read of the player: after a report the agent stays quiet until the player
  // reads again, so a page that changes all the time costs one message per poll, not per change.
  let armed = true;
  const changed = () => {
    if (!armed) return;
    armed = false;
    try { globalThis.__lanqiNotify(''); } catch (e) { armed = true; }
  };
  const observed = new WeakSet();
  const observer = new MutationObserver((records) => {
    changed();
    for (const r of records) {
      for (const n of r.addedNodes) {
        if (n.nodeType === 1) watchFramesIn(n);
      }
    }
  });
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
    // A style sheet or picture that arrives can change what the text of an element reads.
    changed();
    const t = e.target;
    if (t && (t.localName === 'iframe' || t.localName === 'frame')) watchFramesIn(t);
  };
  const watchDocument = (doc) => {
    if (!doc || observed.has(doc)) return;
    observed.add(doc);
    try {
      observer.observe(doc, {subtree: true, childList: true, attributes: true, characterData: true});
      doc.addEventListener('load', onLoad, true);
      doc.addEventListener('readystatechange', changed, true);
    } catch (e) {}
    watchFramesIn(doc);
  };
  if (isTop) watchDocument(document);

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
  const resolve = (obj, name) => {
    if (obj === null || obj === undefined) return null;
    const lower = lowerAscii(String(name));
    const alias = aliasFor(obj, lower);
    if (alias) return alias;
    try { if (name in Object(obj)) return name; } catch (e) { return null; }
    // Elements of one kind share their members through their prototype, so the answer is kept
    // per prototype; other objects may carry own members and are searched each time.
    let proto = null;
    if (isNode(obj)) { try { proto = Object.getPrototypeOf(obj); } catch (e) {} }
    let table = proto ? resolvedByProto.get(proto) : undefined;
    if (table && table.has(lower)) return table.get(lower);
    let found = null;
    try {
      for (let o = obj; o && !found; o = Object.getPrototypeOf(o)) {
        if (o !== obj || !isNode(obj)) {
          for (const key of Object.getOwnPropertyNames(o)) {
            if (lowerAscii(key) === lower) { found = key; break; }
          }
        }
      }
    } catch (e) {}
    if (proto) {
      if (!table) { table = new Map(); resolvedByProto.set(proto, table); }
      table.set(lower, found);
    }
    return found;
  };
  const framesOf = (doc) => { try { return doc.defaultView || null; } catch (e) { return null; } };
  const getRaw = (obj, name) => {
    // A text area renders no text of its own here; its text is its value, as the old browser
    // read it.
    if (isNode(obj) && obj.localName === 'textarea' && lowerAscii(String(name)) === 'innertext') {
      return obj.value;
    }
    const key = resolve(obj, name);
    if (key === null) throw new Error('no member ' + name);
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
  const target = (list, index) => (index < 0 ? list : list[index]);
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
      if (out.length > 10000) return;
      collectFrameDocuments(cand, out);
      out.push(cand);
    }
  };
  const collectDocumentElements = (doc, tag, out, depth) => {
    if (depth > 32) return;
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
    try { return toText(getRaw(el, name)); } catch (e) { return ''; }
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
      if (el === null || el === undefined) return '';
      try {
        const proto = Object.getPrototypeOf(el);
        let key = keys.get(proto);
        if (key === undefined) {
          key = resolve(el, name);
          keys.set(proto, key);
        }
        if (key === null) return '';
        const v = el[key];
        return typeof v === 'string' ? well(v) : toText(v);
      } catch (e) {
        return '';
      }
    };
  };

  const agent = {
    arm() { armed = true; },
    text(o, name) { return ok(toText(getRaw(o, name))); },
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
      for (let i = 0; i < list.length; ++i) {
        const t = read(list[i]);
        used += t.length;
        out.push(used > budget ? null : t);
      }
      return ok(out);
    },
    self(o) { return [o]; },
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
    tags(node, tag) { return Array.from(node.getElementsByTagName(String(tag))); },
    elementsByName(doc, name) { return Array.from(doc.getElementsByName(String(name))); },
    elementById(doc, id) { const e = doc.getElementById(String(id)); return e ? [e] : []; },
    // The list position of the ordinal-th element whose property (lower-cased) contains or equals
    // the value, or -1.
    match(list, name, value, partial, ordinal) {
      let count = 0;
      const read = reader(name);
      for (let i = 0; i < list.length; ++i) {
        const t = lowerAscii(read(list[i]));
        if (partial ? t.includes(value) : t === value) {
          if (count >= ordinal) return ok(i);
          ++count;
        }
      }
      return ok(-1);
    },
    countEqual(list, name, value) {
      let count = 0;
      const read = reader(name);
      for (let i = 0; i < list.length; ++i) if (lowerAscii(read(list[i])) === value) ++count;
      return ok(count);
    },
    // The fast id/name lookup over the cached collections of the document list.
    byIdOrName(colls, value, ordinal) {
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
        if (isNode(found)) return [found];
        // Several elements share the name: the ordinal picks one; an ordinal beyond them finds
        // nothing here.
        const it = found[ordinal];
        return it ? [it] : [];
      }
      return [];
    },
    pagePosition(el, name) {
      let sum = 0;
      for (let e = el, guard = 0; e && guard < 10000; ++guard) {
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
      for (let guard = 0; w && w !== w.top && guard < 64; ++guard) {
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

  // The lists the player refers to, by ids the player chooses: a call can then make several
  // lists and return them all by value, and releases travel with the next call.
  const lists = new Map();
  const run = (listId, index, method, newId, args) => {
    const fn = Object.prototype.hasOwnProperty.call(agent, method) ? agent[method] : null;
    if (typeof fn !== 'function') return fail('no agent method ' + method);
    const list = lists.get(listId);
    if (!list) return fail('the object is gone');
    try {
      const o = index < 0 ? list : list[index];
      if (o === undefined || o === null) return fail('the object is gone');
      const r = fn(o, ...args);
      if (Array.isArray(r)) {
        if (!newId) return fail('no list wanted');
        lists.set(newId, r);
        return {n: r.length};
      }
      return r;
    } catch (e) {
      return fail(e);
    }
  };
  Object.defineProperty(globalThis, '__lanqi', {value: Object.freeze({
    root(id) { lists.set(id, [document]); return id; },
    invoke(listId, index, method, newId, release, args) {
      armed = true;
      if (Array.isArray(release)) for (const id of release) lists.delete(id);
      return run(listId, index, method, newId, args);
    },
    // Runs many calls at once; a step may take its list from an earlier step that made one
    // ({ref: k}) and its index from an earlier step's value.
    batch(steps, release) {
      armed = true;
      if (Array.isArray(release)) for (const id of release) lists.delete(id);
      const out = [];
      for (const s of steps) {
        const list = s.list !== null && typeof s.list === 'object' ? (out[s.list.ref] || {}).id : s.list;
        const index = s.index !== null && typeof s.index === 'object' ? (out[s.index.ref] || {}).v : s.index;
        if (list === undefined || typeof index !== 'number' || (s.needFound && index < 0)) {
          out.push(fail('skipped'));
          continue;
        }
        const r = run(list, index, s.method, s.newId || 0, s.args || []);
        if (r && typeof r.n === 'number') r.id = s.newId;
        out.push(r);
      }
      return out;
    },
  })});
})();
)JS";

const char* const kInvoke = R"JS(function(listId, index, method, newId, release, ...args) {
  const L = globalThis.__lanqi;
  if (!L) return {e: 'the page agent is missing'};
  return L.invoke(listId, index, method, newId, release, args);
})JS";

const char* const kBatch = R"JS(function(steps, release) {
  const L = globalThis.__lanqi;
  if (!L) return [];
  return L.batch(steps, release);
})JS";

}  // namespace

const char* pageAgentSource() {
    return kSource;
}
const char* agentInvokeFunction() {
    return kInvoke;
}
const char* agentBatchFunction() {
    return kBatch;
}

}  // namespace page::cdp
