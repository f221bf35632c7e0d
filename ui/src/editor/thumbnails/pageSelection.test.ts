import { describe, expect, it } from "vitest";
import { movedOrder } from "../edit/pageCommands";
import { clickedSelection, dropMove, menuTargets } from "./pageSelection";

const six = ["1", "2", "3", "4", "5", "6"];
const none = { ctrl: false, shift: false };
const ctrl = { ctrl: true, shift: false };
const shift = { ctrl: false, shift: true };

describe("selecting thumbnails by click", () => {
  it("toggles with Ctrl and ranges with Shift from the page added last", () => {
    let selection = clickedSelection(six, [], "5", none);
    selection = clickedSelection(six, selection, "2", ctrl);
    expect(selection).toEqual(["5", "2"]);
    expect(clickedSelection(six, selection, "4", shift)).toEqual(["2", "3", "4"]);
    expect(clickedSelection(six, selection, "5", ctrl)).toEqual(["2"]);
  });

  it("selects the clicked page alone on a plain click, and on Shift with nothing selected", () => {
    expect(clickedSelection(six, ["1", "2"], "6", none)).toEqual(["6"]);
    expect(clickedSelection(six, [], "4", shift)).toEqual(["4"]);
  });
});

/** The order a drop leaves, as the page commands would apply it. */
function afterDrop(order: string[], selected: string[], dragged: string, target: string | null): string[] {
  const move = dropMove(order, selected, dragged, target);
  if (!move) return order;
  return move.kind === "reorder"
    ? move.order
    : movedOrder(
        order.map((id) => ({ id })),
        move.pageIds,
        move.index,
      ).map((p) => p.id);
}

describe("reordering by dropping a thumbnail", () => {
  const pages = ["A", "B", "C", "D", "E"];
  it.each([
    ["selected pages dragged down land after the target", ["B", "C"], "B", "E", "ADEBC"],
    ["selected pages dragged up land before the target", ["B", "C"], "C", "A", "BCADE"],
    ["an unselected page moves alone", ["B", "C"], "E", "A", "EABCD"],
    ["one page dragged down lands after the target", [], "A", "C", "BCADE"],
    ["one page dragged up lands before the target", [], "D", "B", "ADBCE"],
    ["a drop on itself changes nothing", [], "C", "C", "ABCDE"],
    ["a drop on nothing changes nothing", [], "C", null, "ABCDE"],
  ])("%s", (_, selected, dragged, target, expected) => {
    expect(afterDrop(pages, selected as string[], dragged as string, target as string | null).join("")).toBe(
      expected,
    );
  });
});

describe("the thumbnail menu's pages", () => {
  it("are the selection when the clicked page is in it, else the clicked page alone", () => {
    expect(menuTargets(["B", "C"], "C")).toEqual(["B", "C"]);
    expect(menuTargets(["B", "C"], "E")).toEqual(["E"]);
  });
});
