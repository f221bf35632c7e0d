// The renderer holds each source's PDF open for the views. The file module reads the sources it
// opens ahead of the editor's first drawing and tells the renderer which ones are gone; the editor
// provides these at start. Before it has, the renderer holds nothing, so there is nothing to read
// ahead or to forget.

export interface SourcePdfs {
  load(sourceId: string): Promise<unknown>;
  page(sourceId: string, pageIndex: number): Promise<unknown>;
  /** Settles once the source's bytes have reached the renderer. */
  bytesArrived(sourceId: string): Promise<void>;
  /** Drops the renderer's hold on a source that was released or read again. */
  forget(sourceId: string): void;
}

const nothingHeld: SourcePdfs = {
  load: () => Promise.resolve(),
  page: () => Promise.resolve(),
  bytesArrived: () => Promise.resolve(),
  forget: () => {},
};

let provided = nothingHeld;

export function provideSourcePdfs(pdfs: SourcePdfs): void {
  provided = pdfs;
}

export function sourcePdfs(): SourcePdfs {
  return provided;
}
