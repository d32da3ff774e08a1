// Where the page's data comes from: the viewer's server (with the session
// token) or, in a saved report, the data embedded in the file itself.

function tokenFromUrl() {
  return new URLSearchParams(window.location.search).get('token') || '';
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

export function embeddedData() {
  return window.VELIDOR_EMBEDDED || null;
}

// The server's API. Every request carries the token as a header.
export class ServerSource {
  constructor() {
    this.token = tokenFromUrl();
    this.interactive = true;
  }
  headers(extra = {}) {
    return { 'X-Velidor-Token': this.token, ...extra };
  }
  async json(path, init = {}) {
    const response = await fetch(path, { ...init, headers: this.headers(init.headers || {}) });
    const text = await response.text();
    let body;
    try { body = JSON.parse(text); } catch { body = { error: text.trim() }; }
    if (!response.ok) {
      const error = new Error(body.error || `HTTP ${response.status}`);
      error.status = response.status;
      throw error;
    }
    return body;
  }
  async scene() { return this.json('/api/scene'); }
  async report() { return this.json('/api/report'); }
  // Input: onProgress(step, seconds). Output: resolves when the server's
  // first analysis is done; rejects with its error when it failed.
  async waitReady(onProgress) {
    for (;;) {
      const p = await this.json('/api/progress');
      if (p.error) throw new Error(p.error);
      if (p.ready) return;
      onProgress(p.step, p.seconds);
      await new Promise((ok) => setTimeout(ok, 150));
    }
  }
  async array(name) {
    const response = await fetch(`/api/array/${name}`, { headers: this.headers() });
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    return response.arrayBuffer();
  }
  async fill(request, signal) {
    return this.json('/api/fill', {
      method: 'POST', signal, body: JSON.stringify(request), headers: { 'Content-Type': 'application/json' },
    });
  }
  async suggestGates(request, signal) {
    return this.json('/api/suggest-gates', {
      method: 'POST', signal, body: JSON.stringify(request), headers: { 'Content-Type': 'application/json' },
    });
  }
  async upload(file) {
    return this.json(`/api/part?name=${encodeURIComponent(file.name)}`, {
      method: 'POST', body: file, headers: { 'Content-Type': 'application/octet-stream' },
    });
  }
}

// A report file: the same calls answered from the embedded data.
export class EmbeddedSource {
  constructor(data) {
    this.data = data;
    this.interactive = false;
  }
  async scene() { return this.data.scene; }
  async report() { return this.data.report; }
  async waitReady() {}
  async array(name) {
    const text = this.data.arrays[name];
    if (text === undefined) throw new Error(`${name}: not in this report`);
    return decodeBase64(text);
  }
}
