// Fill requests to the server, newest first: a new request aborts the one
// still waiting, whose answer is then dropped.
export class FillRequests {
  constructor(source, handlers) {
    this.source = source;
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
      const answer = await this.source.fill(body, controller.signal);
      if (this.current !== controller) return;
      await this.handlers.finished(answer, (performance.now() - start) / 1000);
    } catch (e) {
      if (this.current !== controller || e.name === 'AbortError' || e.status === 409) return;
      this.handlers.failed(e.message);
    } finally {
      if (this.current === controller) { clearInterval(this.timer); this.current = null; }
    }
  }
}
