// The installed fonts as families: what the font picker lists and which face each choice means.

import type { FontInfo } from "../../shell/model";

export interface FontFamily {
  name: string;
  /** The face a choice of the family gives: its first upright regular face, else its first face. */
  entryId: string;
  hebrew: boolean;
  faces: FontInfo[];
}

/** Families in the order the fonts were listed, each once. */
export function fontFamilies(fonts: readonly FontInfo[]): FontFamily[] {
  const byName = new Map<string, FontInfo[]>();
  for (const font of fonts) byName.set(font.family, [...(byName.get(font.family) ?? []), font]);
  return [...byName].map(([name, faces]) => {
    const first = faces[0] as FontInfo;
    const regular = faces.find((face) => !face.bold && !face.italic) ?? first;
    return { name, entryId: regular.id, hebrew: first.hebrew, faces };
  });
}

/** The face of the same family with the one flag turned and the other kept, or null. */
export function turnedFace(family: FontFamily, current: FontInfo, flag: "bold" | "italic"): FontInfo | null {
  const other = flag === "bold" ? "italic" : "bold";
  return family.faces.find((face) => face[flag] !== current[flag] && face[other] === current[other]) ?? null;
}
