// Page-range texts such as "1, 4, 12-16". Numbers count pages from 1; callers that want indices
// subtract 1, and callers that allow an empty text take it to mean every page themselves.

const RANGE = /^(\d*)\s*-\s*(\d*)$/;
const NUMBER = /^\d+$/;

/** The pages named, in the order written with repeats kept; null for an empty or invalid text. */
export function parsePageRanges(text: string, count: number): number[] | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const pages: number[] = [];
  for (const raw of trimmed.split(/[,;\u060C]/)) {
    const item = raw.trim().replace(/[\u2013\u2014]/g, "-");
    if (item === "") continue;
    const range = RANGE.exec(item);
    if (range) {
      const start = range[1] ? Number.parseInt(range[1], 10) : 1;
      const end = range[2] ? Number.parseInt(range[2], 10) : count;
      if (start < 1 || end < 1) return null;
      const low = Math.min(start, end);
      const high = Math.min(Math.max(start, end), count);
      if (low > count) return null;
      if (start <= end) for (let p = low; p <= high; p++) pages.push(p);
      else for (let p = high; p >= low; p--) pages.push(p);
    } else if (NUMBER.test(item)) {
      const page = Number.parseInt(item, 10);
      if (page < 1 || page > count) return null;
      pages.push(page);
    } else {
      return null;
    }
  }
  return pages.length > 0 ? pages : null;
}

/** Runs of consecutive numbers as "a-b", joined by ", ", in the order given. */
export function formatPageRanges(pages: readonly number[]): string {
  const pieces: string[] = [];
  let i = 0;
  while (i < pages.length) {
    let j = i;
    while (j + 1 < pages.length && pages[j + 1] === (pages[j] as number) + 1) j++;
    pieces.push(j > i ? `${pages[i]}-${pages[j]}` : `${pages[i]}`);
    i = j + 1;
  }
  return pieces.join(", ");
}
