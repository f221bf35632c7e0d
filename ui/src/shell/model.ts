// The document model as the interface edits it and as the back-end reads it with every export and
// render. Coordinates are points from the top-left corner of the unrotated source page, y downward.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type PageSource =
  { kind: "pdf"; sourceId: string; pageIndex: number } | { kind: "blank"; width: number; height: number };

export interface PageResize {
  width: number;
  height: number;
}

export interface CropSpec {
  rect: Rect;
  removeOutside: boolean;
}

export interface OcrWord extends Rect {
  text: string;
  rotation?: number;
}

export interface NoteReply {
  author: string;
  text: string;
  date: string;
}

interface ObjBase extends Rect {
  id: string;
  rotation?: number;
  opacity?: number;
  locked?: boolean;
  groupId?: string | null;
}

export type TextAlign = "auto" | "left" | "center" | "right";
export type TextDirection = "auto" | "rtl" | "ltr";

export interface TextStyle {
  fontId: string;
  fontSize: number;
  color?: string;
  align?: TextAlign;
  direction?: TextDirection;
  lineHeight?: number;
}

export interface TextProps extends TextStyle {
  text: string;
  autoWidth?: boolean;
  background?: string | null;
  borderColor?: string | null;
  borderWidth?: number;
  padding?: number;
}

export interface TextObj extends ObjBase, TextProps {
  type: "text";
}

export type ShapeKind = "rect" | "ellipse" | "line" | "arrow";
export type Dash = "solid" | "dashed" | "dotted";

export interface Point {
  x: number;
  y: number;
}

export interface ShapeObj extends ObjBase {
  type: "shape";
  shape: ShapeKind;
  strokeColor?: string | null;
  strokeWidth?: number;
  fillColor?: string | null;
  fillOpacity?: number;
  cornerRadius?: number;
  dash?: Dash;
  p1?: Point;
  p2?: Point;
  arrowStart?: boolean;
}

export interface InkObj extends ObjBase {
  type: "ink";
  strokes: Point[][];
  color?: string;
  strokeWidth?: number;
  highlighter?: boolean;
}

export interface ImageObj extends ObjBase {
  type: "image";
  assetId: string;
  isSignature?: boolean;
}

export type MarkupStyle = "highlight" | "underline" | "strikeout";

export interface HighlightObj extends ObjBase {
  type: "highlight";
  rects: Rect[];
  color?: string;
  style?: MarkupStyle;
  text?: string;
}

export interface RedactionObj extends ObjBase {
  type: "redaction";
  fillColor?: string;
  overlayText?: string;
  textOnly?: boolean;
}

export interface NoteObj extends ObjBase {
  type: "note";
  text: string;
  color?: string;
  author?: string;
  replies?: NoteReply[];
}

export type Obj = TextObj | ShapeObj | InkObj | ImageObj | HighlightObj | RedactionObj | NoteObj;
export type ObjType = Obj["type"];

export interface PageModel {
  id: string;
  source: PageSource;
  rotation: number;
  objects: Obj[];
  resize: PageResize | null;
  crop: CropSpec | null;
  ocr?: OcrWord[];
}

export interface MetadataEdit {
  title?: string;
  author?: string;
  subject?: string;
  keywords?: string;
}

export interface DecorationStyle {
  fontId: string;
  fontSize?: number;
  color?: string;
  margin?: number;
}

export interface HeaderFooter extends DecorationStyle {
  left?: string;
  center?: string;
  right?: string;
  pages?: string;
}

export interface Watermark {
  text?: string;
  fontId: string;
  fontSize?: number;
  color?: string;
  opacity?: number;
  angle?: number;
  imageAssetId?: string | null;
  imageScale?: number;
  pages?: string;
}

export type NumberPosition =
  "topLeft" | "topCenter" | "topRight" | "bottomLeft" | "bottomCenter" | "bottomRight";

export interface PageNumbering extends DecorationStyle {
  format?: string;
  startPage?: number;
  startNumber?: number;
  position?: NumberPosition;
  style?: string;
  updatePageLabels?: boolean;
}

export interface Decorations {
  header?: HeaderFooter | null;
  footer?: HeaderFooter | null;
  watermark?: Watermark | null;
  pageNumbers?: PageNumbering | null;
}

export interface DocumentModel {
  id: string;
  name: string;
  pages: PageModel[];
  metadata: MetadataEdit | null;
  decorations: Decorations;
}

export interface SourcePage {
  width: number;
  height: number;
  rotation: number;
}

/** What the interface knows of a source the back-end holds open. */
export interface SourceInfo {
  id: string;
  name: string;
  path: string | null;
  pageCount: number;
  pages: SourcePage[];
  sha256: string;
  fileSize: number;
  wasEncrypted: boolean;
  editingRestricted: boolean;
  hasSignatures: boolean;
  hasForms: boolean;
  fromImage: boolean;
  title: string;
}

export interface FontInfo {
  id: string;
  family: string;
  style: string;
  bold: boolean;
  italic: boolean;
  hebrew: boolean;
}

export interface ImagePdfOptions {
  pageWidth: number;
  pageHeight: number;
  margin: number;
  mode: "fitPage" | "imageSize";
  perPage: number;
  autoOrient: boolean;
}

/** Images become A4 pages with a 10 mm margin, one image a page, each page turned to its image. */
export const IMAGE_PAGE_OPTIONS: Readonly<ImagePdfOptions> = Object.freeze({
  mode: "fitPage",
  pageWidth: 595.276,
  pageHeight: 841.89,
  margin: 28.35,
  perPage: 1,
  autoOrient: true,
});

export interface SanitizeOptions {
  metadata: boolean;
  javascript: boolean;
  embeddedFiles: boolean;
  comments: boolean;
  forms: boolean;
  links: boolean;
}

export interface Compression {
  level: "none" | "standard" | "strong";
  imageDpi: number;
  jpegQuality: number;
}

export interface ExportOptions {
  flatten: boolean;
  flattenExistingAnnotations: boolean;
  flattenForms: boolean;
  grayscale: boolean;
  sanitize: SanitizeOptions;
  compression: Compression;
  pages: number[] | null;
  keepBookmarks: boolean;
  metadata: MetadataEdit | null;
  pdfa: boolean;
  redactionMode: "secure" | "precise";
}

/** Options an export dialog starts from in place of the remembered ones, such as a clean copy's. */
export type ExportPreset = Partial<Omit<ExportOptions, "sanitize">> & { sanitize?: Partial<SanitizeOptions> };

/**
 * An annex bundle as the shell stores and saves it. The organiser owns the shape of rows and
 * settings; the shell reads only the row documents and the cover template.
 */
export interface AnnexProject {
  name: string;
  rows: { docId: string | null; [key: string]: unknown }[];
  settings: { coverTemplateDoc: string | null; [key: string]: unknown };
}
