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
      await onProgress(p.step, p.seconds, p);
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
  // The fill in frames (a uint32 length, a kind byte 'j' or 'b', the bytes):
  // onFill({ fill, layers }) as soon as the fill is done, then the answer
  // resolves with the weld lines, estimates, weld layer and line segments.
  async fillStream(request, signal, onFill) {
    const response = await fetch('/api/fill', {
      method: 'POST', signal, body: JSON.stringify({ ...request, answer: 'stream' }),
      headers: this.headers({ 'Content-Type': 'application/json' }),
    });
    const fail = (status, message) => { const e = new Error(message || `HTTP ${status}`); e.status = status; throw e; };
    if (!response.ok) {
      const text = await response.text();
      let body;
      try { body = JSON.parse(text); } catch { body = { error: text.trim() }; }
      fail(response.status, body.error);
    }
    const reader = response.body.getReader();
    let buffer = new Uint8Array(0);
    const next = async () => {
      for (;;) {
        if (buffer.length >= 5) {
          const n = new DataView(buffer.buffer, buffer.byteOffset, 5).getUint32(0, true);
          if (buffer.length >= 5 + n) {
            const kind = String.fromCharCode(buffer[4]);
            const payload = buffer.slice(5, 5 + n);
            buffer = buffer.subarray(5 + n);
            if (kind !== 'j') return payload.buffer;
            const value = JSON.parse(new TextDecoder().decode(payload));
            if (value.error) fail(value.status, value.error);
            return value;
          }
        }
        const { value, done } = await reader.read();
        if (done) fail(502, 'the fill answer ended early');
        const joined = new Uint8Array(buffer.length + value.length);
        joined.set(buffer);
        joined.set(value, buffer.length);
        buffer = joined;
      }
    };
    const first = await next();
    const layers = { 'fill-order': await next(), 'fill-cost': await next() };
    await onFill({ ...first, layers });
    const rest = await next();
    const weld = await next();
    const segments = await next();
    return { ...rest, layers: { 'weld-lines': weld }, segments };
  }
  async suggestGates(request, signal) {
    return this.json('/api/suggest-gates', {
      method: 'POST', signal, body: JSON.stringify(request), headers: { 'Content-Type': 'application/json' },
    });
  }
  async pull(request) {
    return this.json('/api/pull', {
      method: 'POST', body: JSON.stringify(request), headers: { 'Content-Type': 'application/json' },
    });
  }
  async findPull(request) {
    return this.json('/api/find-pull', {
      method: 'POST', body: JSON.stringify(request), headers: { 'Content-Type': 'application/json' },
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
