import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { ModalHost, modalStore } from "../../shell/modal";
import type { DocumentModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { openDecorationsDialog } from "./DecorationsDialog";
import {
  appliedDecorations,
  decorationSummary,
  plainTemplate,
  sectionsOf,
  shownCaret,
  shownTemplate,
} from "./decorationDefaults";

function openDoc(decorations: DocumentModel["decorations"] = {}): void {
  const page = {
    source: { kind: "blank" as const, width: 600, height: 800 },
    rotation: 0,
    objects: [],
    resize: null,
    crop: null,
  };
  appStore.getState().addDoc({
    id: "d",
    name: "d",
    pages: [0, 1, 2].map((i) => ({ ...page, id: `p${i}` })),
    metadata: null,
    decorations,
  });
}

const decorations = () => appStore.getState().docs.d?.model.decorations;

beforeEach(() => {
  modalStore.setState({ stack: [] });
  appStore.setState({
    docs: {},
    tabs: [{ id: "home", kind: "home" }],
    activeTab: "home",
    defaultFont: "sans",
  });
  appStore.getState().setSettings({ language: "en", defaultFontId: "" });
});

describe("decoration sections", () => {
  it("start off with their defaults, and Apply of nothing stores four nulls", () => {
    const sections = sectionsOf({}, "sans");
    expect(Object.values(sections.enabled)).toEqual([false, false, false, false]);
    expect(sections.values.header.margin).toBe(22);
    expect(sections.values.footer.margin).toBe(18);
    expect(appliedDecorations(sections)).toEqual({
      pageNumbers: null,
      header: null,
      footer: null,
      watermark: null,
    });
  });

  it("keep a document's own values over the defaults and drop a section turned off", () => {
    const sections = sectionsOf({ header: { fontId: "serif", center: "Draft" } }, "sans");
    expect(sections.enabled.header).toBe(true);
    expect(sections.values.header).toMatchObject({ fontId: "serif", center: "Draft", margin: 22 });
    sections.enabled.header = false;
    expect(appliedDecorations(sections).header).toBeNull();
  });
});

describe("a template's tokens", () => {
  it("are isolated where a field shows them and stored without the marks", () => {
    const template = "עמוד {n} מתוך {total} {x}";
    const shown = shownTemplate(template);
    expect(shown).toBe("עמוד \u2066{n}\u2069 מתוך \u2066{total}\u2069 {x}");
    expect(plainTemplate(shown)).toBe(template);
    expect(shownTemplate(shown)).toBe(shown);
  });

  it.each([
    [0, 0],
    [5, 5], // before a token's mark: typing goes before the token
    [8, 10], // right after "{n}": after its closing mark, outside the token
    [7, 8], // inside the token
    [100, 25], // past the end
  ])("put a caret %i characters into the template at %i of the field", (at, shown) => {
    expect(shownCaret("עמוד {n} מתוך {total}", at)).toBe(shown);
  });

  it("are typed in Hebrew into the dialog and stored as typed", () => {
    openDoc();
    render(<ModalHost />);
    act(() => openDecorationsDialog("d"));
    fireEvent.click(screen.getByText("Add page numbers"));
    fireEvent.change(screen.getByLabelText("Text"), {
      target: { value: "עמוד \u2066{n}\u2069 מתוך {total}" },
    });
    expect((screen.getByLabelText("Text") as HTMLInputElement).value).toBe(
      "עמוד \u2066{n}\u2069 מתוך \u2066{total}\u2069",
    );
    fireEvent.click(screen.getByText("Apply"));
    expect(decorations()?.pageNumbers?.format).toBe("עמוד {n} מתוך {total}");
  });
});

describe("the Document panel's summary", () => {
  it("names every decoration that is on with what it prints, headers and footers too", () => {
    const line = { fontId: "sans", left: "", center: "סודי", right: "{date}" };
    expect(
      decorationSummary({
        pageNumbers: { format: "עמוד {n}", fontId: "sans" } as never,
        header: line,
        footer: { ...line, center: " ", right: "" },
        watermark: null,
      }),
    ).toEqual([
      ["deco.pageNumbers", "עמוד {n}"],
      ["deco.enableHeader", "סודי · {date}"],
      ["deco.enableFooter", ""],
    ]);
  });
});

describe("the decorations dialog", () => {
  it("stores page numbers and a header set in it as one undo step, marking their tabs", () => {
    openDoc();
    render(<ModalHost />);
    act(() => openDecorationsDialog("d"));
    fireEvent.click(screen.getByText("Add page numbers"));
    expect(screen.getByRole("tab", { name: "Page numbers ✓" })).toBeTruthy();
    expect(screen.getByRole("tab", { name: "Headers" })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Text"), { target: { value: "{n} / {total}" } });
    expect((screen.getByLabelText("Format") as HTMLSelectElement).value).toBe("custom");
    fireEvent.click(screen.getByRole("tab", { name: "Headers" }));
    fireEvent.click(screen.getByText("Header"));
    fireEvent.change(screen.getAllByLabelText("Center")[0] as HTMLElement, {
      target: { value: "Confidential" },
    });
    fireEvent.click(screen.getByText("Apply"));
    expect(decorations()).toMatchObject({
      pageNumbers: {
        position: "bottomCenter",
        format: "{n} / {total}",
        style: "arabic",
        fontSize: 10,
        margin: 24,
        fontId: "sans",
      },
      header: { center: "Confidential", margin: 22 },
      footer: null,
      watermark: null,
    });
    expect(appStore.getState().docs.d?.past).toHaveLength(1);
    expect(document.querySelector(".modal")).toBeNull();
  });

  it("names the tokens of a template in Hebrew with each token whole, left to right", () => {
    appStore.getState().setSettings({ language: "he" });
    openDoc();
    render(<ModalHost />);
    act(() => openDecorationsDialog("d"));
    fireEvent.click(screen.getByText("הוספת מספרי עמודים"));
    const tokens = () => [...document.querySelectorAll(".deco-token")].map((node) => node.textContent);
    const hint = document.querySelector(".deco-tokens");
    expect(hint?.textContent).toBe("{n} = מספר העמוד, {total} = מספר העמודים");
    expect(tokens()).toEqual(["{n}", "{total}"]);
    expect(document.querySelector(".deco-token")?.getAttribute("dir")).toBe("ltr");
    fireEvent.click(screen.getByRole("tab", { name: "כותרות" }));
    expect(tokens().slice(0, 4)).toEqual(["{page}", "{total}", "{date}", "{name}"]);
  });

  it("keeps the start page within the document", () => {
    openDoc({ pageNumbers: { fontId: "sans" } });
    render(<ModalHost />);
    act(() => openDecorationsDialog("d"));
    const start = screen.getByLabelText("From page");
    fireEvent.change(start, { target: { value: "9" } });
    fireEvent.keyDown(start, { key: "Enter" });
    fireEvent.click(screen.getByText("Apply"));
    expect(decorations()?.pageNumbers?.startPage).toBe(3);
  });

  it("changes nothing when cancelled", () => {
    openDoc();
    render(<ModalHost />);
    act(() => openDecorationsDialog("d"));
    fireEvent.click(screen.getByText("Add page numbers"));
    fireEvent.click(screen.getByText("Cancel"));
    expect(decorations()).toEqual({});
  });
});
