// The editor's view, for the composition root. Its helpers are imported from their own modules
// (pdf, pageRanges, geometry, viewState, fonts/FontPicker), so that a feature needing one does not
// load the whole editor.

export { EditorView } from "./EditorView";
