// The channel object on WebKitGTK. This engine cannot tell the host which
// frame posted a script message, and a call whose sender is unknown must not
// be accepted; so there is no message channel here. A call that falls back to
// it is rejected at once instead of being left without an answer.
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
