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
