// What a path's name says: its file name and the kind of file it promises.

export const IMAGE_EXT = ["png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff", "webp"];
export const PROJECT_EXT = "qvale";

export function isImagePath(path: string): boolean {
  const dot = path.lastIndexOf(".");
  return dot >= 0 && IMAGE_EXT.includes(path.slice(dot + 1).toLowerCase());
}

export function isProjectPath(path: string): boolean {
  return path.toLowerCase().endsWith(`.${PROJECT_EXT}`);
}

/** The file name of a path. Paths here are POSIX paths: a backslash belongs to the name. */
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

// A byte of a file name that isn't UTF-8 arrives as U+10FF00 plus the byte (the back-end's
// path text); it stays so in every path sent back, and shows as U+FFFD only where a person reads it.
const PATH_BYTE = /[\u{10FF80}-\u{10FFFF}]/gu;

/** The path as it is shown: each byte that isn't text as the replacement character. */
export function displayPath(path: string): string {
  return path.replace(PATH_BYTE, "\uFFFD");
}

/** The file name of a path, as it is shown. */
export function displayName(path: string): string {
  return displayPath(baseName(path));
}
