// The back-end's errors as the user reads them: a lead line in the interface's language, and the
// back-end's own text below it as the detail, which stays in English for whoever diagnoses it.

import { errorText } from "./api";
import { type TextValues, translate } from "./i18n/translate";
import { isImagePath, isProjectPath } from "./paths";
import { appStore } from "./store";

export interface Failure {
  /** Why, in the interface's language. */
  reason: string;
  /** The back-end's text, or empty when the reason says it all. */
  detail: string;
}

/** The back-end's error texts begin with their kind (see the engine's error type). */
const KINDS: [prefix: string, key: string][] = [
  ["PDF error:", "fail.pdf"],
  ["I/O error:", "fail.io"],
  ["font error:", "fail.font"],
  ["image error:", "fail.image"],
  ["unknown source:", "fail.unknownSource"],
  ["unknown asset:", "fail.unknownSource"],
  ["invalid input:", "fail.invalid"],
  ["project file error:", "fail.project"],
  ["redaction verification failed:", "fail.redaction"],
];

const WHOLE: Record<string, string> = {
  "the document is password protected": "fail.password",
  "wrong password": "fail.wrongPassword",
  "the file is empty": "fail.empty",
};

/** The kinds of a file that failed to open that say all there is to say, in the user's language. */
const OPEN_KINDS: Record<string, string> = {
  notFound: "fail.notFound",
  permissionDenied: "fail.permissionDenied",
  notAFile: "fail.notAFile",
  tooLarge: "fail.tooLarge",
};

/** A name that promises neither a PDF nor an image nor a project; a PDF may still hide behind it. */
function promisesNoKnownFile(path: string): boolean {
  return !path.toLowerCase().endsWith(".pdf") && !isImagePath(path) && !isProjectPath(path);
}

export function describeFailure(failure: unknown, openedPath?: string): Failure {
  const text = errorText(failure);
  const whole = WHOLE[text];
  if (whole) return { reason: translate(whole), detail: "" };
  const kind = KINDS.find(([prefix]) => text.startsWith(prefix));
  if (kind?.[1] === "fail.pdf" && openedPath !== undefined && promisesNoKnownFile(openedPath))
    return { reason: translate("fail.unsupported"), detail: text };
  return { reason: translate(kind?.[1] ?? "fail.other"), detail: text };
}

/**
 * Why a file did not open: the kind the back-end names, worded in the interface's language with no
 * English line beside it, or else what its error text tells.
 */
export function describeOpenFailure(error: string, kind: string | null | undefined, path: string): Failure {
  const key = kind ? OPEN_KINDS[kind] : undefined;
  if (key) return { reason: translate(key), detail: "" };
  return describeFailure(error, path);
}

/** An error toast: the lead text (given the failure's reason as {error}) and the detail below. */
export function toastFailure(
  key: string,
  failure: unknown,
  values: TextValues = {},
  openedPath?: string,
): void {
  const { reason, detail } = describeFailure(failure, openedPath);
  appStore.getState().toast("error", translate(key, { ...values, error: reason }), undefined, detail);
}
