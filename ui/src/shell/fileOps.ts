// The file operations that the editor uses: choosing files and opening them as sources. The file
// module reaches into the editor, so the editor cannot import it; it registers them here instead.

import type { SourceInfo } from "./model";

export interface EditorFileOps {
  /** One or several PDF or image files; an empty list when nothing was chosen. */
  pickPdfs(multiple?: boolean): Promise<string[]>;
  pickImages(multiple?: boolean): Promise<string[]>;
  /** Opens, asks for passwords, reports the files that fail, registers and answers what opened. */
  openSources(paths: string[]): Promise<SourceInfo[]>;
}

let provided: EditorFileOps | null = null;

export function provideFileOps(ops: EditorFileOps): void {
  provided = ops;
}

export function fileOps(): EditorFileOps {
  if (!provided) throw new Error("the editor's file operations were not provided");
  return provided;
}
