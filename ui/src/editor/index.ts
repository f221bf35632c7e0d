// What the shell takes from the editor.
import { openAny } from "../shell/files";

export { EditorView } from "./EditorView";
export { forgetSourcePdf } from "./pdf";

/** Files dropped on an open document open as documents of their own, in new tabs. */
export async function dropIntoDoc(_docId: string, paths: string[]): Promise<void> {
  await openAny(paths);
}
