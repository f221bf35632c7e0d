import { appStore, type Language } from "../store";
import { en, he, type TextKey } from "./catalogue";

export type { TextKey };
export type TextValues = Record<string, string | number | boolean>;

const tables: Record<string, Partial<Record<string, string>>> = { he, en };

/**
 * The text of a key in a language, falling back to English and then to the key itself. Values fill
 * their placeholders one after the other, so a value holding a later placeholder gets it filled too.
 */
export function translateIn(language: string, key: TextKey | (string & {}), values?: TextValues): string {
  let text = tables[language]?.[key] ?? tables.en?.[key] ?? key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      text = text.replaceAll(`{${name}}`, String(value));
    }
  }
  return text;
}

/**
 * A value set apart from the sentence around it (first-strong isolate), so that an English error
 * or a file name keeps its own order and its punctuation inside a Hebrew sentence, and the reverse.
 */
export function isolate(value: string): string {
  return `\u2068${value}\u2069`;
}

/** For code outside views: reads the language at the moment of the call. */
export function translate(key: TextKey | (string & {}), values?: TextValues): string {
  return translateIn(appStore.getState().settings.language, key, values);
}

export type Translate = typeof translate;

/** For views: redraws them when the language changes. */
export function useTranslate(): Translate {
  const language: Language = appStore((s) => s.settings.language);
  return (key, values) => translateIn(language, key, values);
}
