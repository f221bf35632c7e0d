// The file operations that the editor uses: choosing files and opening them as sources. The file
// module provides them when it loads; the editor takes them from here, so that its insertions can
// be driven by a test with operations of its own.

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
