// The interface's PDF renderer: the only module that talks to pdf.js. It brings a source's bytes
// from the back-end, keeps opened documents, pages and text content per source, and renders
// pages into canvases. Documents leave the caches through `forgetSourcePdf`; what a page needed
// for drawing goes when no view shows it any more (`releasePage`), so that scrolling through a
// long document does not keep every page's data.

import { closeDocument } from "./documents";
import { dropKeptText } from "./text";

export type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
export type { TextContent } from "pdfjs-dist/types/src/display/api";
export { shownAnnotationKinds } from "./annotations";
export {
  getSourcePage,
  getTextContent,
  loadBytesPdf,
  loadSourcePdf,
  PAGES_BEFORE_REOPEN,
  PAGES_OPENED_AHEAD,
  pageKey,
  RELEASES_BEFORE_CLEANUP,
  releasePage,
  sourceBytesArrived,
} from "./documents";
export {
  type CancelFlag,
  drawingViewPicture,
  makeTextLayer,
  releaseCanvas,
  renderPageToCanvas,
  renderShownPage,
  type TextLayerHandle,
  viewPicturesDrawn,
} from "./drawing";
export {
  displayMarkedText,
  displayTextRuns,
  KEPT_TEXT_BYTES,
  openTextReader,
  type PageRuns,
  pageGlyphs,
  pageTextRuns,
  readerLanes,
  type TextBox,
  type TextReader,
  type TextRun,
  textBoxesOf,
  textItems,
} from "./text";

/** Lets go of everything the renderer holds of a source: its openings and the text kept for searches. */
export function forgetSourcePdf(sourceId: string): void {
  closeDocument(sourceId);
  dropKeptText(sourceId);
}
