(function(upTo) {
  const L = globalThis.__lanqi;
  return L ? L.wait(upTo) : [];
})
