/*
 * Injects a page-side bridge that exposes window.orvane once, and only when WebKit offers the
 * orvane message handler. Each call posts JSON text with a fresh numeric id, kind, name and args,
 * and keeps its promise in a pending map until native code answers through
 * window.__orvaneBridge.reply; events arrive through deliver and go to handlers registered with
 * listen.
 */
#pragma once
// Injected into the page before its own script: `window.orvane`.
namespace orvane::shell {

// reply ignores ids it no longer holds, so a second answer for one id is dropped, and unparsable
// reply text rejects the call. deliver copies the handler list before calling, so a handler that
// unsubscribes mid-delivery does not disturb the loop.
inline constexpr const char* kBridgeScript = R"JS((() => {
  if (window.orvane) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane;
  if (!handler) return;
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  const call = (kind, name, args) => new Promise((resolve, reject) => {
    const id = nextCall++;
    pending.set(id, { resolve, reject });
    try {
      handler.postMessage(JSON.stringify({ id, kind, name: String(name), args: args === undefined ? {} : args }));
    } catch (e) {
      pending.delete(id);
      reject(e);
    }
  });
  Object.defineProperty(window, "__orvaneBridge", {
    value: Object.freeze({
      reply(id, ok, text) {
        const p = pending.get(id);
        if (!p) return;
        pending.delete(id);
        let value;
        try { value = JSON.parse(text); } catch (e) { p.reject(e); return; }
        if (ok) p.resolve(value); else p.reject(value);
      },
      deliver(event, text) {
        const handlers = listeners.get(event);
        if (!handlers || handlers.size === 0) return;
        let payload;
        try { payload = JSON.parse(text); } catch (e) { return; }
        for (const h of Array.from(handlers.values())) {
          try { h(payload); } catch (e) { console.error(e); }
        }
      },
    }),
  });
  window.orvane = Object.freeze({
    invoke: (name, args) => call("invoke", name, args),
    listen: (event, handler) => {
      const id = nextListener++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return Promise.resolve(() => { const m = listeners.get(event); if (m) m.delete(id); });
    },
    window: Object.freeze({
      minimize: () => call("window", "minimize"),
      toggleMaximize: () => call("window", "toggleMaximize"),
      close: () => call("window", "close"),
      startDragging: () => call("window", "startDragging"),
    }),
    dialog: Object.freeze({
      save: (options) => call("dialog", "save", options || {}),
    }),
  });
})();)JS";

}  // namespace orvane::shell
