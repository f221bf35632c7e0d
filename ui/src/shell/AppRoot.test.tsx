import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { HomeView } from "../home/HomeView";
import { SettingsView } from "../settings/SettingsView";
import { installFakeShell } from "../testing/fakeShell";
import { AppRoot, tabLook } from "./AppRoot";
import { translate } from "./i18n/translate";
import type { DocumentModel } from "./model";
import { appStore } from "./store";
import { provideViews } from "./views";
import { startUp } from "./windowDuties";

// The editor stands in as its document's id; the start page and the settings are the real ones.
provideViews({
  Home: HomeView,
  Settings: SettingsView,
  Editor: ({ docId, active }: { docId: string; active: boolean }) => (
    <div data-testid="editor" hidden={!active}>
      {docId}
    </div>
  ),
  dropIntoDoc: vi.fn(async () => []),
});

const initial = appStore.getState();
const s = () => appStore.getState();
const model = (id: string, name: string): DocumentModel => ({
  id,
  name,
  metadata: null,
  decorations: {},
  pages: [],
});

beforeEach(() => appStore.setState(initial, true));

describe("tabs", () => {
  it("names a bundle's document after the bundle and marks only documents of their own", () => {
    const annexId = s().addAnnex(
      { name: "Exhibits", rows: [], settings: { coverTemplateDoc: null } },
      { dirty: true },
    );
    s().addDoc(model("row", "Contract"), { annexId, dirty: true });
    s().addDoc(model("own", "Letter"), { dirty: true });
    const looks = s().tabs.map((tab) => tabLook(tab, s(), translate));
    expect(looks).toEqual([
      { title: "בית", dirty: false },
      { title: "Exhibits", dirty: true },
      { title: "Exhibits › Contract", dirty: false },
      { title: "Letter", dirty: true },
    ]);
  });
});

describe("application root", () => {
  it("draws an empty frame until ready, then the tabs; keeps editors mounted across tab switches", async () => {
    installFakeShell({
      load_settings: () => ({}),
      app_info: () => ({ version: "1", dataDir: "/d", defaultFont: "f#0" }),
      list_fonts: () => [],
      startup_files: () => [],
      list_autosaves: () => [],
    });
    const { container } = render(<AppRoot />);
    void startUp();
    expect(container.querySelector(".topbar")).toBeNull();
    await screen.findByRole("tablist");
    act(() => {
      s().addDoc(model("d1", "Brief"));
    });
    expect(screen.getByTestId("editor").hidden).toBe(false);
    fireEvent.click(screen.getByText("בית"));
    expect(screen.getByTestId("editor").hidden).toBe(true);

    fireEvent(screen.getByText("בית"), new MouseEvent("auxclick", { bubbles: true, button: 1 }));
    expect(s().tabs).toHaveLength(2);
    fireEvent(screen.getByText("Brief"), new MouseEvent("auxclick", { bubbles: true, button: 1 }));
    await vi.waitFor(() => expect(s().tabs).toHaveLength(1));
    expect(s().activeTab).toBe("home");
  });
});
