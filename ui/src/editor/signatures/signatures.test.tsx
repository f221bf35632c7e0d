import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { ModalHost, modalStore } from "../../shell/modal";
import { appStore } from "../../shell/store";
import { installFakeShell } from "../../testing/fakeShell";
import { viewStore } from "../viewState";
import { normalizeStrokes } from "./inkSignature";
import { openSignatureDialog } from "./SignatureDialog";

beforeEach(() => {
  modalStore.setState({ stack: [] });
  appStore.setState({ docs: {}, tabs: [{ id: "home", kind: "home" }], activeTab: "home", toasts: [] });
  appStore.getState().setSettings({ language: "en" });
  appStore.getState().addDoc({ id: "d", name: "d", pages: [], metadata: null, decorations: {} });
  viewStore.patch("d", { tool: "select", pending: null, selection: ["x"] });
});

describe("normalizeStrokes", () => {
  it("puts the strokes in fractions of a box that holds the ink at its edges", () => {
    const normal = normalizeStrokes(
      [
        [
          { x: 10, y: 10 },
          { x: 50, y: 10 },
        ],
        [{ x: 30, y: 30 }],
      ],
      4,
    );
    expect(normal?.aspect).toBeCloseTo(44 / 24);
    expect(normal?.strokes[0]?.[0]).toEqual({ x: 2 / 44, y: 2 / 24 });
    expect(normal?.strokes[1]?.[0]).toEqual({ x: 22 / 44, y: 22 / 24 });
    expect(normalizeStrokes([], 2)).toBeNull();
  });
});

describe("the signature dialog", () => {
  it("saves a drawn signature to the library and makes it the pending placement", async () => {
    const shell = installFakeShell({
      list_signatures: () => [],
      save_signature: (args) => args.signature,
    });
    render(<ModalHost />);
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = openSignatureDialog("d");
    });
    const pad = await screen.findByRole("img", { name: "Draw" });
    pad.getBoundingClientRect = () => ({ left: 0, top: 0, width: 520, height: 180 }) as DOMRect;
    fireEvent.pointerDown(pad, { button: 0, clientX: 20, clientY: 100, pointerId: 1 });
    fireEvent.pointerMove(pad, { clientX: 200, clientY: 60, pointerId: 1 });
    fireEvent.pointerUp(pad, { pointerId: 1 });
    // A second stroke: its press is read while React still holds the first one's update.
    fireEvent.pointerDown(pad, { button: 0, clientX: 300, clientY: 100, pointerId: 1 });
    fireEvent.pointerMove(pad, { clientX: 400, clientY: 60, pointerId: 1 });
    fireEvent.pointerUp(pad, { pointerId: 1 });
    expect(pad.querySelectorAll("polyline")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Use" }));
    await act(() => done);
    const saved = shell.called("save_signature")[0]?.signature as { kind: string; aspect: number };
    expect(saved).toMatchObject({ kind: "ink", name: "Signature" });
    expect(saved.aspect).toBeGreaterThan(3);
    const view = viewStore.get("d");
    expect(view).toMatchObject({
      tool: "place",
      selection: [],
      pending: { kind: "signature", signature: saved },
    });
    expect(appStore.getState().toasts.at(-1)?.kind).toBe("info");
  });

  it("offers the stored signatures first, deletes one, and changes nothing when closed", async () => {
    const shell = installFakeShell({
      list_signatures: () => [
        {
          id: "s1",
          name: "Mine",
          kind: "ink",
          strokes: [
            [
              { x: 0, y: 0 },
              { x: 1, y: 1 },
            ],
          ],
          aspect: 3,
        },
      ],
      delete_signature: () => null,
    });
    render(<ModalHost />);
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = openSignatureDialog("d");
    });
    await screen.findByText("Mine");
    fireEvent.click(screen.getByTitle("Delete signature"));
    await waitFor(() => expect(screen.getByText("No saved signatures yet.")).toBeTruthy());
    expect(shell.called("delete_signature")).toEqual([{ id: "s1" }]);
    fireEvent.click(screen.getByTitle("Close"));
    await act(() => done);
    expect(viewStore.get("d")).toMatchObject({ tool: "select", pending: null });
  });
});
