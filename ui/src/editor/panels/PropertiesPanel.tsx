import { memo, useMemo, useRef } from "react";
import { appStore } from "../../shell/store";
import { openDecorationsDialog } from "../decorations/DecorationsDialog";
import { PagePanel } from "../pages/PagePanel";
import { watchDocView } from "../viewState";
import { ObjectProperties } from "./ObjectProperties";
import { refindSelected, type SelectionPlace } from "./selection";
import { TOOLS_WITH_OPTIONS, ToolOptions } from "./ToolOptions";
import "./panels.css";

/**
 * The column at the end edge: the selected objects' properties, else the active tool's options,
 * else the page panel of the current page.
 */
export const PropertiesPanel = memo(function PropertiesPanel({ docId }: { docId: string }) {
  const model = appStore((s) => s.docs[docId]?.model);
  const selection = watchDocView(docId, (v) => v.selection);
  const tool = watchDocView(docId, (v) => v.tool);
  const last = useRef<SelectionPlace | null>(null);
  const objects = useMemo(() => {
    last.current = refindSelected(model, selection, last.current);
    return last.current.objects;
  }, [model, selection]);
  if (objects.length > 0)
    return (
      <div className="props">
        <ObjectProperties docId={docId} objects={objects} />
      </div>
    );
  if (TOOLS_WITH_OPTIONS.has(tool))
    return (
      <div className="props">
        <ToolOptions tool={tool} />
      </div>
    );
  return <PagePanel docId={docId} onDecorations={() => openDecorationsDialog(docId)} />;
});
