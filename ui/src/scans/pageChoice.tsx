// Which pages a scan tool works on: all of them, the one in view, or a range the user types.

import type { CSSProperties } from "react";
import { parsePageRanges } from "../editor/pageRanges";
import { Field, Segmented, TextField } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";

export type PageMode = "all" | "current" | "range";

export interface PageChoice {
  mode: PageMode;
  rangeText: string;
}

export const ALL_PAGES: PageChoice = { mode: "all", rangeText: "" };

/** The page indices (from 0) a choice names; none for a range that does not read. */
export function chosenPages(
  mode: PageMode,
  rangeText: string,
  pageCount: number,
  currentPage: number,
): number[] {
  if (mode === "all") return Array.from({ length: pageCount }, (_, i) => i);
  if (mode === "current") return [currentPage];
  return (parsePageRanges(rangeText, pageCount) ?? []).map((n) => n - 1);
}

export function PageChoiceField({
  choice,
  onChange,
  pageCount,
  current,
  rangeStyle,
}: {
  choice: PageChoice;
  onChange: (choice: PageChoice) => void;
  pageCount: number;
  current: number;
  rangeStyle?: CSSProperties;
}) {
  const t = useTranslate();
  return (
    <Field label={t("extract.pages")}>
      <Segmented<PageMode>
        value={choice.mode}
        onChange={(mode) => onChange({ ...choice, mode })}
        options={[
          { value: "all", label: t("export.allPages", { n: pageCount }) },
          { value: "current", label: t("ocr.current", { n: current + 1 }) },
          { value: "range", label: t("export.range") },
        ]}
      />
      {choice.mode === "range" && (
        <TextField
          value={choice.rangeText}
          onChange={(rangeText) => onChange({ ...choice, rangeText })}
          dir="ltr"
          style={rangeStyle}
          aria-label={t("export.range")}
          autoFocus
        />
      )}
    </Field>
  );
}
