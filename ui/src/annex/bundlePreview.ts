// The bundle's preview while its tab is shown: built by the back-end again after each change, the
// builds queued so that one runs at a time and only the latest change waits.

import { useCallback, useEffect, useRef, useState } from "react";
import { api, errorText } from "../shell/api";
import type { AnnexProject, DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import type { HeldPreview } from "./AnnexPreview";
import { annexDocs } from "./bundle";
import { PreviewQueue } from "./previewQueue";

export interface BundlePreview {
  preview: HeldPreview | null;
  building: boolean;
  error: string | null;
  /** Drops the preview shown and builds it again. */
  refresh(): void;
}

export function useBundlePreview(
  annexId: string,
  shown: boolean,
  project: AnnexProject | undefined,
  docModels: Record<string, DocumentModel>,
): BundlePreview {
  const [preview, setPreview] = useState<HeldPreview | null>(null);
  const [building, setBuilding] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const queue = useRef<PreviewQueue<HeldPreview> | null>(null);

  useEffect(() => {
    if (!shown) return;
    const q = new PreviewQueue<HeldPreview>(
      async () => {
        const project = appStore.getState().annexes[annexId]?.project;
        if (!project) throw new Error("");
        return api.annexBuildPreview(project, annexDocs(annexId));
      },
      (outcome) => {
        if (outcome.ok) {
          setPreview(outcome.value);
          setError(null);
        } else setError(errorText(outcome.error));
      },
      setBuilding,
    );
    queue.current = q;
    q.schedule();
    return () => {
      q.close();
      queue.current = null;
      setBuilding(false);
    };
  }, [shown, annexId]);

  useEffect(() => {
    if (project && docModels) queue.current?.schedule();
  }, [project, docModels]);

  const refresh = useCallback(() => {
    setPreview(null);
    queue.current?.schedule();
  }, []);

  return { preview, building, error, refresh };
}
