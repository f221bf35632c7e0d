// What the rest of the interface takes from the editor.

export { EditorView } from "./EditorView";
export { FontPicker } from "./fonts/FontPicker";
export {
  type Matrix,
  matApply,
  matMul,
  objectMatrix,
  pageBox,
  type Rect,
  transformRectBounds,
} from "./geometry";
export { formatPageRanges, parsePageRanges } from "./pageRanges";
/**
 * Files dropped on an open document join it as pages after the current page (a single image is
 * placed on a page instead). Answers the paths it did not take.
 */
export { dropFiles as dropIntoDoc } from "./pages/insertion";
export {
  displayMarkedText,
  displayTextRuns,
  forgetSourcePdf,
  getSourcePage,
  loadBytesPdf,
  loadSourcePdf,
  releaseCanvas,
  renderPageToCanvas,
  sourceBytesArrived,
  type TextRun,
} from "./pdf";
/** For the journeys' set-up under automation only. */
export { viewStore as editorViewStore } from "./viewState";
