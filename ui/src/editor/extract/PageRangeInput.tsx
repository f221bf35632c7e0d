import { useEffect } from "react";
import { useTranslate } from "../../shell/i18n/translate";
import { parsePageRanges } from "../pageRanges";
import "../pages/pages.css";

/** A page-range text field that reports the pages it reads (null when empty or invalid). */
export function PageRangeInput(props: {
  text: string;
  pageCount: number;
  onChange(text: string): void;
  onPages(pages: number[] | null): void;
  showCount?: boolean;
}) {
  const { text, pageCount, onChange, onPages, showCount } = props;
  const t = useTranslate();
  const pages = text.trim() === "" ? null : parsePageRanges(text, pageCount);
  const key = pages?.join(",") ?? "";
  // biome-ignore lint/correctness/useExhaustiveDependencies: the pages change when their key does
  useEffect(() => onPages(pages), [key, onPages]);
  return (
    <>
      <input
        className="input"
        dir="ltr"
        data-autofocus
        placeholder="1-3, 7, 9-"
        aria-label={t("extract.pages")}
        value={text}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => event.stopPropagation()}
      />
      {showCount && text.trim() !== "" && (
        <span className={pages ? "hint" : "hint danger-text"}>
          {pages ? t("export.rangeCount", { n: pages.length }) : t("export.rangeInvalid")}
        </span>
      )}
    </>
  );
}
