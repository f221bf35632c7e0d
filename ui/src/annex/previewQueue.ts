// Builds of the live preview: one at a time, started after a pause in the changes, and an outcome
// shown only when no change came after the build began. A change during a build waits for it and
// then builds once more, so a quick run of edits costs at most one build beyond the one running.

export type PreviewOutcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

export class PreviewQueue<T> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private latest = 0;
  private running = false;
  private again = false;
  private closed = false;

  constructor(
    private readonly build: () => Promise<T>,
    private readonly show: (outcome: PreviewOutcome<T>) => void,
    private readonly onBuilding: (building: boolean) => void = () => {},
    private readonly pause = 600,
  ) {}

  /** Something the preview shows changed. */
  schedule(): void {
    if (this.closed) return;
    this.latest++;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run();
    }, this.pause);
  }

  /** Stops waiting; a build under way finishes unseen. */
  close(): void {
    this.closed = true;
    this.latest++;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async run(): Promise<void> {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    this.onBuilding(true);
    const started = this.latest;
    let outcome: PreviewOutcome<T>;
    try {
      outcome = { ok: true, value: await this.build() };
    } catch (error) {
      outcome = { ok: false, error };
    }
    this.running = false;
    if (this.closed) return;
    if (started === this.latest) this.show(outcome);
    if (this.again) {
      this.again = false;
      void this.run();
    } else if (this.timer === null) this.onBuilding(false);
  }
}
