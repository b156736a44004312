// Part of the player's agent in the page (see agent.js, which takes it in where it names it):
// how names of members resolve and how values read, write and convert.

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

  // ---- reading one property of many elements ------------------------------------------------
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
