import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { emitEvent } from "../bridge";
import { installFakeShell } from "../testing/fakeShell";
import { translate } from "./i18n/translate";
import { modalStore } from "./modal";
import type { DocumentModel } from "./model";
import { appStore } from "./store";
import { UpdateBanner } from "./UpdateBanner";
import {
  CHECK_EVERY_MS,
  checkForUpdates,
  FIRST_CHECK_MS,
  installUpdate,
  startUpdateSchedule,
  updateStore,
} from "./update";

const initial = appStore.getState();
const release = { version: "1.3.0", date: "2026-12-01", body: "Fixes" };
const toasts = () => appStore.getState().toasts.map((toast) => [toast.kind, toast.text]);
const doc: DocumentModel = { id: "d1", name: "Plan", metadata: null, decorations: {}, pages: [] };

/** An install that answers once the test lets it, sending the progress it is given first. */
function pendingInstall() {
  let finish: (failure?: string) => void = () => {};
  const done = new Promise<void>((resolve, reject) => {
    finish = (failure) => (failure ? reject(new Error(failure)) : resolve());
  });
  return { finish, handler: () => done.then(() => null) };
}

beforeEach(() => {
  appStore.setState(initial, true);
  appStore.getState().setSettings({ ...initial.settings, language: "en" });
  updateStore.setState({
    available: null,
    download: null,
    dismissedVersion: null,
    source: null,
    installedVersion: null,
  });
  modalStore.setState({ stack: [] });
});

describe("checking for updates", () => {
  it("offers a found update, and a manual check offers a put-off one again", async () => {
    installFakeShell({ "updater:check": () => release });
    updateStore.setState({ dismissedVersion: "1.3.0" });
    await checkForUpdates(false);
    expect(updateStore.getState()).toMatchObject({ available: release, dismissedVersion: "1.3.0" });
    await checkForUpdates(true);
    expect(updateStore.getState().dismissedVersion).toBeNull();
  });

  it("tells only a manual check that nothing is newer, that it failed, or that no source is set", async () => {
    const shell = installFakeShell({ "updater:check": () => null });
    await checkForUpdates(false);
    await checkForUpdates(true);
    shell.handlers["updater:check"] = () => {
      throw new Error("the update server could not be reached (timeout)");
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await checkForUpdates(false);
    expect(warn).toHaveBeenCalledOnce();
    await checkForUpdates(true);
    shell.handlers["updater:check"] = () => {
      throw new Error("no update source is set in this build");
    };
    await checkForUpdates(true);
    expect(toasts()).toEqual([
      ["success", "You have the latest version."],
      ["error", "Couldn't check for updates: the update server could not be reached (timeout)"],
      ["info", "No update source is set for this version."],
    ]);
  });

  it("checks on its schedule only while the setting allows it", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ "updater:source": () => true, "updater:check": () => null });
    const stop = startUpdateSchedule();
    await vi.waitFor(() => expect(updateStore.getState().source).toBe(true));
    appStore.getState().setSettings({ ...appStore.getState().settings, autoUpdate: false });
    vi.advanceTimersByTime(FIRST_CHECK_MS);
    expect(shell.called("updater:check")).toHaveLength(0);
    appStore.getState().setSettings({ ...appStore.getState().settings, autoUpdate: true });
    vi.advanceTimersByTime(CHECK_EVERY_MS);
    expect(shell.called("updater:check")).toHaveLength(1);
    stop();
    vi.advanceTimersByTime(CHECK_EVERY_MS * 2);
    expect(shell.called("updater:check")).toHaveLength(1);
    vi.useRealTimers();
  });

  it("never checks in a build without an update source", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ "updater:source": () => false, "updater:check": () => null });
    const stop = startUpdateSchedule();
    await vi.waitFor(() => expect(updateStore.getState().source).toBe(false));
    vi.advanceTimersByTime(FIRST_CHECK_MS + CHECK_EVERY_MS);
    expect(shell.called("updater:check")).toHaveLength(0);
    stop();
    vi.useRealTimers();
  });
});

describe("installing", () => {
  it("shows whole percentages, then the bytes of a download of unknown size, and never a second download", async () => {
    const install = pendingInstall();
    const shell = installFakeShell({ "updater:install": install.handler, "process:restart": () => null });
    updateStore.setState({ available: release });
    render(<UpdateBanner />);
    fireEvent.click(screen.getByText("Install and restart"));
    await vi.waitFor(() => expect(shell.called("updater:install")).toHaveLength(1));
    const progress = screen.getByRole("status");
    act(() => emitEvent("update-progress", { received: 1_300_000, total: 4_000_000, finished: false }));
    expect(progress.textContent).toContain("Downloading… 33%");
    act(() => emitEvent("update-progress", { received: 2_400_000, total: null, finished: false }));
    expect(progress.textContent).toContain("Downloading… 2.4 MB");
    expect(screen.queryByText("Install and restart")).toBeNull();
    await installUpdate();
    expect(shell.called("updater:install")).toHaveLength(1);
    act(() => emitEvent("update-progress", { received: 4_000_000, total: 4_000_000, finished: true }));
    expect(progress.textContent).toContain("Installing…");
    await act(async () => install.finish());
    await vi.waitFor(() => expect(shell.called("process:restart")).toHaveLength(1));
  });

  it("autosaves unsaved work before the restart, and stays open naming what would be lost when it cannot", async () => {
    const shell = installFakeShell({
      "updater:install": () => null,
      "process:restart": () => null,
      autosave: () => {
        throw new Error("I/O error: no space left on device");
      },
    });
    appStore.getState().addDoc(doc);
    appStore.getState().patchDocState("d1", { dirty: true });
    updateStore.setState({ available: release });
    await installUpdate();
    expect(shell.called("autosave")).toHaveLength(1);
    expect(shell.called("process:restart")).toHaveLength(0);
    expect(updateStore.getState().download).toBeNull();
    expect(toasts().at(-1)?.[1]).toContain("the autosave of “Plan” failed");

    // The update is in place: what is offered now is the restart, and it installs nothing again.
    const { container } = render(<UpdateBanner />);
    expect(container.textContent).toContain("Version 1.3.0 is installed");
    shell.handlers.autosave = () => null;
    fireEvent.click(screen.getByText("Restart"));
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    act(() => modalStore.getState().stack[0]?.close(true));
    await vi.waitFor(() => expect(shell.called("process:restart")).toHaveLength(1));
    expect(shell.calls.map((call) => call.name).filter((name) => name !== "updater:source")).toEqual([
      "updater:install",
      "autosave",
      "autosave",
      "process:restart",
    ]);
  });

  it("says a restart that fails after a good install failed to restart, not to install", async () => {
    installFakeShell({
      "updater:install": () => null,
      "process:restart": () => {
        throw new Error("the program could not be started again");
      },
    });
    updateStore.setState({ available: release });
    const { container } = render(<UpdateBanner />);
    await act(async () => installUpdate());
    expect(toasts()).toEqual([
      [
        "error",
        "The update is installed, but the app couldn't restart: the program could not be started again. Close it and open it again.",
      ],
    ]);
    expect(container.textContent).toContain("Version 1.3.0 is installed");
    expect(screen.getByText("Restart")).toBeTruthy();
    expect(screen.queryByText("Install and restart")).toBeNull();
  });

  it("asks first with unsaved work; a no installs nothing, and a failure gives the controls back", async () => {
    const shell = installFakeShell({
      "updater:install": () => {
        throw new Error("the update was refused: the signature does not match the downloaded file");
      },
    });
    appStore.getState().addDoc(doc);
    appStore.getState().patchDocState("d1", { dirty: true });
    updateStore.setState({ available: release });
    render(<UpdateBanner />);
    fireEvent.click(screen.getByText("Install and restart"));
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    act(() => modalStore.getState().stack[0]?.close(false));
    await act(async () => {});
    expect(shell.called("updater:install")).toHaveLength(0);
    fireEvent.click(screen.getByText("Install and restart"));
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    act(() => modalStore.getState().stack[0]?.close(true));
    await vi.waitFor(() => expect(toasts()).toHaveLength(1));
    expect(toasts()[0]).toEqual([
      "error",
      "The update couldn't be installed: the update was refused: the signature does not match the downloaded file",
    ]);
    expect(screen.getByText("Install and restart")).toBeTruthy();
  });

  it("hides a put-off version on later, in either language", () => {
    updateStore.setState({ available: release });
    installFakeShell({});
    const { container } = render(<UpdateBanner />);
    expect(container.textContent).toContain("Version 1.3.0 is available — Fixes");
    act(() => appStore.getState().setSettings({ ...appStore.getState().settings, language: "he" }));
    expect(container.textContent).toContain(translate("update.available", { version: "1.3.0" }));
    fireEvent.click(screen.getByTitle(translate("update.later")));
    expect(container.textContent).toBe("");
  });
});
