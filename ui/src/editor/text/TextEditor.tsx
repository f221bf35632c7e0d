// Typing into a text object in place: a text area laid over the object's box, turning with it,
// each change committed to the object, a burst of typing one undo step.

import { useEffect, useRef, useState } from "react";
import { useTranslate } from "../../shell/i18n/translate";
import type { Obj, TextObj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { addObjects, deleteObjects, updateObjects } from "../edit/objectCommands";
import { cssMatrix, matMul, matTranslate, objectMatrix } from "../geometry";
import { useFontFamily } from "../render/useRender";
import { viewStore } from "../viewState";
import { textDirection } from "./anchor";

interface TextEditorProps {
  docId: string;
  pageIndex: number;
  obj: TextObj;
  /**
   * The cover of a line of the page's own text that `obj` replaces, when neither is in the document
   * yet: until the first change the field shows only its caret over the line as the page draws it.
   */
  cover?: Obj;
}

const MIN_AUTO_WIDTH = 20;

/**
 * Ends the editing; a box left without text (blanks count as none) goes, and a line of the page's
 * own text left as it was stays the page's.
 */
export function endTextEditing(docId: string, id: string): void {
  viewStore.patch(docId, { editingTextId: null, replacing: null });
  const found = appStore
    .getState()
    .docs[docId]?.model.pages.flatMap((page) => page.objects)
    .find((o) => o.id === id);
  if (found?.type === "text" && found.text.trim() === "") deleteObjects(docId, [id]);
}

export function TextEditor({ docId, pageIndex, obj, cover }: TextEditorProps) {
  const t = useTranslate();
  const ref = useRef<HTMLTextAreaElement>(null);
  const family = useFontFamily(obj.fontId);
  const ended = useRef(false);
  // The cover goes into the document once, with the first change, whatever the props say after.
  const [untouched, setUntouched] = useState(cover !== undefined);

  useEffect(() => {
    const field = ref.current;
    if (!field) return;
    field.focus({ preventScroll: true });
    field.setSelectionRange(field.value.length, field.value.length);
  }, []);

  const end = () => {
    if (ended.current) return;
    ended.current = true;
    endTextEditing(docId, obj.id);
  };

  const onChange = (e: React.ChangeEvent<HTMLTextAreaElement>) => {
    const text = e.target.value;
    if (cover && untouched) {
      setUntouched(false);
      // The first change: the line is covered and its new text enters the document, in the undo
      // step that the burst of typing it starts goes on with.
      addObjects(docId, pageIndex, [cover, { ...obj, text }], `text-${obj.id}`);
      viewStore.patch(docId, { replacing: null, selection: [obj.id] });
      return;
    }
    updateObjects(docId, [obj.id], (o) => (o.type === "text" ? { text } : {}), `text-${obj.id}`);
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    e.stopPropagation();
    if (e.key === "Escape" || (e.key === "Enter" && (e.ctrlKey || e.metaKey))) {
      e.preventDefault();
      end();
    }
  };

  const padding = obj.padding ?? 2;
  const lineHeight = obj.lineHeight ?? 1.25;
  const align = obj.align && obj.align !== "auto" ? obj.align : "start";
  const language = appStore((s) => s.settings.language);
  const rtl = textDirection(obj, language === "he" ? "rtl" : "ltr") === "rtl";
  // An auto-width box grows as its laid-out text does (the hidden object keeps its size up to
  // date); the field stays a letter ahead, past the end of the line, so the caret never wraps or
  // scrolls. Only the object's own box is painted: the selection's frame and handles outline it.
  const ahead = obj.autoWidth ? Math.max(obj.w, MIN_AUTO_WIDTH) + obj.fontSize - obj.w : 0;
  const place = objectMatrix(obj.x, obj.y, obj.w, obj.h, obj.rotation ?? 0);
  const ground = untouched ? "transparent" : (obj.background ?? "rgba(255,255,255,0.92)");
  const style: React.CSSProperties = {
    transform: cssMatrix(rtl && ahead > 0 ? matMul(matTranslate(-ahead, 0), place) : place),
    width: obj.w + ahead,
    height: Math.max(obj.h, obj.fontSize * lineHeight + 2 * padding),
    whiteSpace: obj.autoWidth ? "pre" : "pre-wrap",
    fontFamily: `${family === "sans-serif" ? "" : `"${family}", `}sans-serif`,
    fontSize: obj.fontSize,
    lineHeight,
    padding,
    color: untouched ? "transparent" : (obj.color ?? "#000000"),
    caretColor: obj.color ?? "#000000",
    textAlign: align,
    background: `linear-gradient(${ground}, ${ground}) ${rtl ? "right" : "left"} top / ${obj.w}px ${obj.h}px no-repeat`,
  };
  return (
    <textarea
      ref={ref}
      className="text-editor"
      aria-label={t("textEditor.label")}
      dir={rtl ? "rtl" : "ltr"}
      spellCheck={false}
      value={obj.text}
      style={style}
      onChange={onChange}
      onKeyDown={onKeyDown}
      onBlur={end}
      onPointerDown={(e) => e.stopPropagation()}
    />
  );
}
