import { afterEach, describe, expect, it } from "vitest";
import { describeFailure } from "./failure";
import { appStore } from "./store";

describe("failures", () => {
  afterEach(() => appStore.getState().setSettings({ language: "he" }));

  it.each([
    [
      "a text file is not a supported file",
      "PDF error: notes.txt: no trailer",
      "/p/notes.txt",
      "fail.unsupported",
    ],
    ["a damaged PDF is a PDF error", "PDF error: a.pdf: no trailer", "/p/a.pdf", "fail.pdf"],
    ["an export refusal", "invalid input: grayscale export is not available", undefined, "fail.invalid"],
    ["a read error", "I/O error: No such file or directory (os error 2)", "/p/x.png", "fail.io"],
    ["an unknown text", "the call was not answered", undefined, "fail.other"],
  ])("%s", (_case, text, path, reason) => {
    appStore.getState().setSettings({ language: "en" });
    const failure = describeFailure(text, path);
    expect(failure.reason).toBe(
      {
        "fail.unsupported": "it is not a supported file (neither a PDF nor an image)",
        "fail.pdf": "it is not a readable PDF, or the file is damaged",
        "fail.invalid": "the request cannot be carried out",
        "fail.io": "the file could not be read or written",
        "fail.other": "something went wrong",
      }[reason],
    );
    expect(failure.detail).toBe(text);
  });

  it("says a password failure in the interface's language alone", () => {
    expect(describeFailure("wrong password")).toEqual({ reason: "הסיסמה שגויה", detail: "" });
    expect(describeFailure(new Error("the document is password protected")).reason).toBe("הקובץ מוגן בסיסמה");
    expect(describeFailure("the file is empty")).toEqual({ reason: "הקובץ ריק: אין בו אף בית", detail: "" });
  });
});
