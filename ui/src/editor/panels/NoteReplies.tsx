import { Trash2 } from "lucide-react";
import { useState } from "react";
import { Field, IconButton } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import type { NoteObj, NoteReply } from "../../shell/model";
import { appStore } from "../../shell/store";
import { updateObjects } from "../edit/objectCommands";
import { localIsoTimestamp } from "./timestamp";

function shownDate(date: string, language: string): string {
  const parsed = new Date(date);
  return Number.isNaN(parsed.getTime()) ? date : parsed.toLocaleString(language);
}

/** A note's replies, each with its author and time, and a box to add one. */
export function NoteReplies({ docId, note }: { docId: string; note: NoteObj }) {
  const t = useTranslate();
  const language = appStore((s) => s.settings.language);
  const [draft, setDraft] = useState("");
  const replies = note.replies ?? [];

  const setReplies = (next: NoteReply[], key: string) =>
    updateObjects(docId, [note.id], { replies: next } as Partial<NoteObj>, `${key}${Date.now()}`);

  const send = () => {
    const text = draft.trim();
    if (text === "") return;
    const author = appStore.getState().settings.userName || note.author || "";
    setReplies([...replies, { author, text, date: localIsoTimestamp(new Date()) }], "reply");
    setDraft("");
  };

  return (
    <Field label={t("props.replies", { n: replies.length })}>
      <ul className="note-replies">
        {replies.map((reply, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: a reply is its place in the list
          <li key={index} className="note-reply">
            <div className="row">
              <span className="grow small muted">
                <bdi>{reply.author || t("props.noAuthor")}</bdi> · {shownDate(reply.date, language)}
              </span>
              <IconButton
                small
                label={t("menu.delete")}
                icon={<Trash2 size={13} />}
                onClick={() =>
                  setReplies(
                    replies.filter((_, i) => i !== index),
                    "reply-del",
                  )
                }
              />
            </div>
            <div className="note-reply-text" dir="auto">
              {reply.text}
            </div>
          </li>
        ))}
      </ul>
      <textarea
        className="input"
        rows={2}
        dir="auto"
        placeholder={t("props.replyPlaceholder")}
        aria-label={t("props.replyPlaceholder")}
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            send();
          }
        }}
      />
      <button type="button" className="btn sm" disabled={draft.trim() === ""} onClick={send}>
        {t("props.reply")}
      </button>
    </Field>
  );
}
