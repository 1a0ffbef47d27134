// The channel object on WebKitGTK. A plain script message from the page's
// world does not say which frame posted it, and a call whose sender is
// unknown must not be accepted; bridge calls take the isolated-world channel
// instead (docs/bridge.md). A call handed to this object is rejected at once
// instead of being left without an answer.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: (text) => {
      let call;
      try {
        call = JSON.parse(String(text));
      } catch (error) {
        return;
      }
      const core = window.__veloriaShellCore;
      if (call && Number.isInteger(call.error) && core && typeof core.runCallback === 'function') {
        setTimeout(() => core.runCallback(call.error,
          'the bridge cannot be reached from this page: requests to the bridge origin are blocked'), 0);
      }
    },
  }),
});
