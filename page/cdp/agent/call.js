(function(c, ...args) {
  const L = globalThis.__lanqi;
  if (!L) return {e: 'the page agent is missing'};
  return L.call(c, args);
})
