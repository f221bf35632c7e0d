// pdf.js's worker reads its own script of over a megabyte before it can open a document. The page's
// entry starts it here, before pdf.js and the rest of the interface are fetched and read, so that
// the two are read at once, and the renderer takes it over as its first worker.
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

let started: Worker | null = null;

export { workerUrl };

/** Starts the renderer's first worker ahead of pdf.js itself. */
export function startRenderer(): void {
  started ??= new Worker(workerUrl, { type: "module" });
}

/** The worker started ahead, once: whoever takes it ends it. */
export function takeStartedWorker(): Worker | null {
  const worker = started;
  started = null;
  return worker;
}
