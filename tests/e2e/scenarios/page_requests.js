// New windows, a download and window.close(), one after the other; the test
// gives the go-ahead for the close once it has seen the download.
(async function () {
  const opened = window.open("/popup.html", "_blank");
  const link = document.createElement("a");
  link.href = "/popup.html?link";
  link.target = "_blank";
  document.body.appendChild(link);
  link.click();
  await veloriaReport("open-tried", { returnedNull: opened === null, href: location.href });

  const download = document.createElement("a");
  download.href = "/files/scores.txt";
  document.body.appendChild(download);
  download.click();
  await veloriaReport("download-clicked");

  await veloriaWaitFor("/__go/close");
  await veloriaReport("closing");
  window.close();
})();
