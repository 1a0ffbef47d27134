// Files dragged in from outside the web view go to the host, never to the
// page. The runtime hands a dropped file's path only to the host, through
// postMessageWithAdditionalObjects; this script, run before any page script,
// takes every outside drag carrying files or links in the capture phase of
// the window and stops it there. The top document forwards file drags
// (enter, over, drop with the files, leave, at the cursor's viewport
// position); a frame refuses them. Everything used is taken before the page
// runs, so a page that replaces a builtin later changes nothing here.
(function () {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  if (!webview) {
    return;
  }
  const apply = Reflect.apply;
  const getter = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).get;
  const setter = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).set;
  const post = webview.postMessage;
  const postWithObjects = webview.postMessageWithAdditionalObjects;
  const listen = EventTarget.prototype.addEventListener;
  const preventDefault = Event.prototype.preventDefault;
  const stopImmediatePropagation = Event.prototype.stopImmediatePropagation;
  const dataTransferOf = getter(DragEvent.prototype, 'dataTransfer');
  const typesOf = getter(DataTransfer.prototype, 'types');
  const filesOf = getter(DataTransfer.prototype, 'files');
  const setDropEffect = setter(DataTransfer.prototype, 'dropEffect');
  const clientXOf = getter(MouseEvent.prototype, 'clientX');
  const clientYOf = getter(MouseEvent.prototype, 'clientY');
  const typeOf = getter(Event.prototype, 'type');
  const isTop = window.top === window;

  // A drag that started in this document is the page's own.
  let inside = false;
  // Element enters minus leaves of the outside drag: zero once it left.
  let depth = 0;

  // 'files', 'link' or null for what the page may see.
  function outsideKind(event) {
    if (inside) {
      return null;
    }
    const transfer = apply(dataTransferOf, event, []);
    if (!transfer) {
      return null;
    }
    // Indexed, not iterated: the page may replace the array iterator.
    const types = apply(typesOf, transfer, []);
    let link = false;
    for (let i = 0; i < types.length; i += 1) {
      if (types[i] === 'Files') {
        return 'files';
      }
      link = link || types[i] === 'text/uri-list';
    }
    return link ? 'link' : null;
  }

  function send(kind, event, files) {
    const message = {veloriaDrag: kind, x: 0, y: 0};
    if (kind !== 'leave') {
      message.x = apply(clientXOf, event, []);
      message.y = apply(clientYOf, event, []);
    }
    if (files) {
      apply(postWithObjects, webview, [message, files]);
    } else {
      apply(post, webview, [message]);
    }
  }

  function take(event, accept) {
    apply(stopImmediatePropagation, event, []);
    apply(preventDefault, event, []);
    apply(setDropEffect, apply(dataTransferOf, event, []), [accept ? 'copy' : 'none']);
  }

  function handle(event) {
    const kind = outsideKind(event);
    if (kind === null) {
      return;
    }
    const forward = isTop && kind === 'files' && typeof postWithObjects === 'function';
    const type = apply(typeOf, event, []);
    if (type === 'dragleave') {
      apply(stopImmediatePropagation, event, []);
      if (depth > 0) {
        depth -= 1;
        if (depth === 0 && forward) {
          send('leave', event, null);
        }
      }
      return;
    }
    take(event, forward);
    if (type === 'dragenter') {
      depth += 1;
      if (depth === 1 && forward) {
        send('enter', event, null);
      }
    } else if (type === 'dragover') {
      if (forward) {
        send('over', event, null);
      }
    } else if (type === 'drop') {
      depth = 0;
      if (forward) {
        send('drop', event, apply(filesOf, apply(dataTransferOf, event, []), []));
      }
    }
  }

  apply(listen, window, ['dragstart', () => { inside = true; }, true]);
  apply(listen, window, ['dragend', () => { inside = false; }, true]);
  apply(listen, window, ['dragenter', handle, true]);
  apply(listen, window, ['dragover', handle, true]);
  apply(listen, window, ['dragleave', handle, true]);
  apply(listen, window, ['drop', handle, true]);
})();
