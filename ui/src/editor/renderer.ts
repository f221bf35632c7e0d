// The renderer's start, an entry of its own so that the page can start pdf.js's worker before it
// has read pdf.js, the editor and the rest of the interface.
export { startRenderer } from "./startedWorker";
