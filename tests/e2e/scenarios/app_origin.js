// First visit: read the start page from an odd path of the application
// origin, then go there; the start page must lead back to this page.
(async function () {
  if (sessionStorage.getItem("visited") !== "yes") {
    sessionStorage.setItem("visited", "yes");
    const seen = {};
    for (const path of ["/", "/index.html", "/index", "/no/such/file/", "/deep/path.png?x=1#y"]) {
      const response = await fetch("velasset://localhost" + path);
      seen[path] = { status: response.status, text: await response.text(),
                     type: response.headers.get("Content-Type") };
    }
    await veloriaReport("asset-fetch", { seen, historyLength: history.length });
    location.href = "velasset://localhost/any/path/at/all?q=1";
  } else {
    veloriaReport("returned", { historyLength: history.length, referrer: document.referrer });
  }
})();
