import { appStore, type Language } from "../store";
import { en, he, type TextKey } from "./catalogue";

export type { TextKey };
export type TextValues = Record<string, string | number | boolean>;

const tables: Record<string, Partial<Record<string, string>>> = { he, en };

const LOCALES: Record<string, string> = { he: "he-IL", en: "en-US" };
const numberFormats = new Map<string, Intl.NumberFormat>();
const pluralRules = new Map<string, Intl.PluralRules>();

function cached<T>(cache: Map<string, T>, locale: string, make: (locale: string) => T): T {
  let found = cache.get(locale);
  if (!found) {
    found = make(locale);
    cache.set(locale, found);
  }
  return found;
}

/** A number as the language writes it, digits grouped ("2,415"). */
export function formatNumber(language: string, value: number): string {
  const locale = LOCALES[language] ?? language;
  return cached(numberFormats, locale, (l) => new Intl.NumberFormat(l, { maximumFractionDigits: 2 })).format(
    value,
  );
}

/**
 * A count's grammatical form: a key may have variants "key#one", "key#two" (and so on, as
 * Intl.PluralRules names them) beside its general text, chosen by the number given as {n}.
 */
function countForm(language: string, key: string, count: unknown): string | undefined {
  if (typeof count !== "number") return undefined;
  const locale = LOCALES[language] ?? language;
  const category = cached(pluralRules, locale, (l) => new Intl.PluralRules(l)).select(count);
  return tables[language]?.[`${key}#${category}`];
}

/**
 * The text of a key in a language, falling back to English and then to the key itself. Values fill
 * their placeholders one after the other, so a value holding a later placeholder gets it filled too;
 * numbers are written with their digits grouped.
 */
export function translateIn(language: string, key: TextKey | (string & {}), values?: TextValues): string {
  let text =
    countForm(language, key, values?.n) ??
    tables[language]?.[key] ??
    countForm("en", key, values?.n) ??
    tables.en?.[key] ??
    key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      const shown = typeof value === "number" ? formatNumber(language, value) : String(value);
      text = text.replaceAll(`{${name}}`, shown);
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
