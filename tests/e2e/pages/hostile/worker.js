// Calls the bridge directly, with the key the page handed over.
async function call(command, body, key) {
  try {
    const response = await fetch("velbridge://localhost/" + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": "application/json", "Veloria-Key": key, "Veloria-Callback": "1",
                 "Veloria-Error": "2" },
      body: JSON.stringify(body),
    });
    return { ok: response.ok, status: response.status, body: await response.text() };
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}

onmessage = async (event) => {
  const { key, name } = event.data;
  postMessage({
    emit: await call("plugin:event|emit", { event: "probe-ran", payload: { name } }, key),
    setFullscreen: await call("plugin:window|set_fullscreen", { label: "main", value: false }, key),
  });
};
