// Requests of one kind to the server, newest first: a new request aborts the
// one still waiting, whose answer is then dropped (fills, gate suggestions).
export class LatestRequests {
  // Inputs: send(body, signal) returning a promise of the answer; handlers
  // started(), progress(seconds), finished(answer, seconds), failed(message)
  // and, optionally, dropped() for a request the server superseded.
  constructor(send, handlers) {
    this.send = send;
    this.handlers = handlers;
    this.current = null;
    this.timer = null;
  }
  async request(body) {
    if (this.current) this.current.abort();
    const controller = new AbortController();
    this.current = controller;
    const start = performance.now();
    this.handlers.started();
    clearInterval(this.timer);
    this.timer = setInterval(() => this.handlers.progress((performance.now() - start) / 1000), 100);
    try {
      const answer = await this.send(body, controller.signal);
      if (this.current !== controller) return;
      await this.handlers.finished(answer, (performance.now() - start) / 1000);
    } catch (e) {
      if (this.current !== controller || e.name === 'AbortError') return;
      if (e.status === 409) { if (this.handlers.dropped) this.handlers.dropped(); return; }
      this.handlers.failed(e.message);
    } finally {
      if (this.current === controller) { clearInterval(this.timer); this.current = null; }
    }
  }
}
