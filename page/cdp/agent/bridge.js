// Installed into the page's own world of every document before the page's scripts run: it
// answers the agent's questions for members a page script gave an element, and tells the agent
// when the page asks for an animation frame. What it uses is taken before any page script can
// change it. Called with the same token as the agent.
((token) => {
  const ASK = 'lanqi-ask-' + token;
  const ANSWER = 'lanqi-answer-' + token;
  const call = Function.prototype.call;
  const names = Object.getOwnPropertyNames;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const charCode = String.prototype.charCodeAt;
  const Answer = CustomEvent;
  const Notice = Event;
  const sameIgnoringCase = (key, lower) => {
    if (typeof key !== 'string' || key.length !== lower.length) return false;
    for (let i = 0; i < key.length; ++i) {
      let c = call.call(charCode, key, i);
      if (c >= 65 && c <= 90) c += 32;
      if (c !== call.call(charCode, lower, i)) return false;
    }
    return true;
  };
  const text = (v) => (typeof v === 'string' ? v
      : typeof v === 'number' || typeof v === 'bigint' ? '' + v
      : typeof v === 'boolean' ? (v ? '-1' : '0') : '');
  // A request for an animation frame is told once until the next frame comes: a page that
  // animates asks again in every frame, and gets frames at the pace the player gives them.
  const FRAME = 'lanqi-frame-' + token;
  const tellFrameRequests = (name) => {
    const request = window[name];
    if (typeof request !== 'function') return;
    let told = false;
    const frameCame = () => { told = false; };
    window[name] = {[name](callback) {
      if (!told) {
        told = true;
        call.call(request, window, frameCame);
        call.call(dispatch, window, new Notice(FRAME));
      }
      return call.call(request, window, callback);
    }}[name];
  };
  tellFrameRequests('requestAnimationFrame');
  tellFrameRequests('webkitRequestAnimationFrame');
  call.call(listen, window, ASK, (e) => {
    const el = e.target;
    const wanted = e.detail;
    if (typeof wanted !== 'string') return;
    let keys;
    try { keys = names(el); } catch (x) { return; }
    for (let i = 0; i < keys.length; ++i) {
      if (!sameIgnoringCase(keys[i], wanted)) continue;
      let v;
      try { v = el[keys[i]]; } catch (x) { v = undefined; }
      call.call(dispatch, el, new Answer(ANSWER, {detail: text(v)}));
      return;
    }
  }, true);
})
