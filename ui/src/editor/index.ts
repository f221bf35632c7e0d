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
export { parsePageRanges } from "./pageRanges";
export { displayTextRuns, forgetSourcePdf, type TextRun } from "./pdf";
/** For the journeys' set-up under automation only. */
export { viewStore as editorViewStore } from "./viewState";

/**
 * Files dropped on an open document. The document takes none of them yet; it answers the paths it
 * did not take, which the shell opens as documents of their own.
 */
export async function dropIntoDoc(_docId: string, paths: string[]): Promise<string[]> {
  return paths;
}
